// Installer.exe against another program of the same user that works in the
// temporary folder while it installs: names planted where the installer's
// folders will be made, and files swapped the moment the installer lets go of
// them. The install must succeed with the genuine files and leave others'
// folders alone.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "common/result_codes.h"
#include "common/unique_handle.h"
#include "common/wstr.h"
#include "install/procedure/reference_tree.h"
#include "install/procedure/test_support.h"
#include "support/run_program.h"
#include "support/test_paths.h"

namespace norvale {
namespace {

constexpr DWORD kRunLimitMs = 180000;

std::wstring Installer() { return test::BinFile(L"Installer.exe"); }

// Runs the installer silently into `parent` with `temp` as its temporary folder.
std::optional<DWORD> InstallWithTemp(const std::wstring& temp, const std::wstring& parent,
                                     const std::wstring& plant_log = L"") {
  test::RunOptions options;
  options.limit_ms = kRunLimitMs;
  options.environment = {{L"TEMP", temp}, {L"TMP", temp}, {L"NORVALE_PLANT_LOG", plant_log}};
  return test::RunProgram(Installer(), L"/s:\"" + parent + L"\\\"", options);
}

// The folders below `parent` whose names start with `prefix`.
std::vector<std::wstring> FoldersNamed(const std::wstring& parent, const std::wstring& prefix) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  UniqueFind find(FindFirstFileW((parent + prefix + L"*").c_str(), &found));
  while (find) {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) names.push_back(found.cFileName);
    if (!FindNextFileW(find.get(), &found)) break;
  }
  return names;
}

// Runs `body` on its own thread until the object goes.
class Watcher {
 public:
  template <typename Body>
  explicit Watcher(Body body)
      : thread_([this, body] {
          while (!stop_.load()) {
            body();
            Sleep(1);
          }
        }) {}
  ~Watcher() { Stop(); }
  void Stop() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The names the installer takes first are built from the clock and the tick
// count, which any program can read: the test plants a folder at every such
// name for the next seconds, the start-up workspace ("<seconds>_<ticks>_base")
// and the work folder ("Norvale_install_<local time>_<ticks>") alike.
class PlantedNames {
 public:
  // Workspace names for the `workspace_ms` and work folder names for the
  // `work_folder_ms` after `lead_ms` from now; Plant makes them, and the
  // installer is started when that time comes (WaitForStart).
  PlantedNames(const std::wstring& parent, DWORD lead_ms, DWORD workspace_ms,
               DWORD work_folder_ms)
      : parent_(parent) {
    FILETIME now_utc;
    GetSystemTimeAsFileTime(&now_utc);
    first_tick_ = GetTickCount() + lead_ms;
    const DWORD window_ms = std::max(workspace_ms, work_folder_ms);
    ULARGE_INTEGER start;
    start.LowPart = now_utc.dwLowDateTime;
    start.HighPart = now_utc.dwHighDateTime;
    start.QuadPart += static_cast<ULONGLONG>(lead_ms) * 10000;
    for (DWORD offset = 0; offset < window_ms; ++offset) {
      // Either side of a second's edge, both seconds: the two clocks are read
      // at slightly different moments.
      for (int shift_ms : {-40, 0, 40}) {
        ULARGE_INTEGER at = start;
        at.QuadPart += (static_cast<LONGLONG>(offset) + shift_ms) * 10000;
        if (offset < workspace_ms) Add(WorkspaceNameAt(at.QuadPart, first_tick_ + offset));
        if (offset < work_folder_ms) Add(WorkFolderNameAt(at.QuadPart, first_tick_ + offset));
      }
    }
  }

  void Plant() const {
    for (const std::wstring& name : spelled_) CreateDirectoryW((parent_ + name).c_str(), nullptr);
  }

  // Waits for the window to open; false when planting took longer than the lead.
  bool WaitForStart() const {
    const LONG ahead = static_cast<LONG>(first_tick_ - GetTickCount());
    if (ahead < 0) return false;
    Sleep(static_cast<DWORD>(ahead));
    return true;
  }

  const std::set<std::wstring>& names() const { return names_; }
  bool Planted(const std::wstring& name) const { return names_.count(test::Lower(name)) != 0; }
  // True when `number` (the ticks of a name) could be a tick count of this
  // run: a name made on the second try has an unpredictable number instead,
  // which lands in this minute-long range about once in 30,000 runs.
  bool PlausibleTick(long long number) const {
    return number >= static_cast<long long>(first_tick_) - 1000 &&
           number < static_cast<long long>(first_tick_) + 60000;
  }

 private:
  static std::wstring WorkspaceNameAt(ULONGLONG utc_100ns, DWORD tick) {
    const long long seconds = static_cast<long long>(utc_100ns / 10000000ull) - 11644473600ll;
    return FormatW(L"%08d_%08d_base", static_cast<int>(seconds), static_cast<int>(tick));
  }
  static std::wstring WorkFolderNameAt(ULONGLONG utc_100ns, DWORD tick) {
    FILETIME utc, local;
    utc.dwLowDateTime = static_cast<DWORD>(utc_100ns);
    utc.dwHighDateTime = static_cast<DWORD>(utc_100ns >> 32);
    FileTimeToLocalFileTime(&utc, &local);
    SYSTEMTIME t;
    FileTimeToSystemTime(&local, &t);
    return FormatW(L"Norvale_install_%04u%02u%02u%02u%02u%02u_%d", t.wYear, t.wMonth, t.wDay,
                   t.wHour, t.wMinute, t.wSecond, static_cast<int>(tick));
  }
  void Add(const std::wstring& name) {
    if (names_.insert(test::Lower(name)).second) spelled_.push_back(name);
  }

  std::wstring parent_;
  DWORD first_tick_ = 0;
  std::set<std::wstring> names_;    // lower case, for lookups
  std::vector<std::wstring> spelled_;  // as the installer spells them
};

// How long planting `count` folders takes on this machine as it is loaded
// now, from a sample of half as many named like the planted ones and made the
// same way in a folder of their own. Wine looks every new name up in the whole
// folder, so the time grows with the square of the count: four samples' worth.
DWORD PlantingEstimateMs(size_t count) {
  const std::wstring sample = test::NewScratchFolder(L"planting_sample");
  const DWORD start = GetTickCount();
  for (size_t i = 0; i < count / 2; ++i)
    CreateDirectoryW((sample + FormatW(L"%08d_%08d_base", static_cast<int>(i), 0)).c_str(),
                     nullptr);
  return (GetTickCount() - start) * 4;
}

// The number after the last underscore of a name ("..._<number>" or
// "..._<number>_base").
long long NameNumber(std::wstring name) {
  if (name.size() > 5 && name.compare(name.size() - 5, 5, L"_base") == 0) name.resize(name.size() - 5);
  return _wtoi64(name.c_str() + name.find_last_of(L'_') + 1);
}

bool FolderIsEmpty(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  UniqueFind find(FindFirstFileW((folder + L"\\*").c_str(), &found));
  while (find) {
    if (wcscmp(found.cFileName, L".") != 0 && wcscmp(found.cFileName, L"..") != 0) return false;
    if (!FindNextFileW(find.get(), &found)) break;
  }
  return true;
}

TEST(HostileTempFolder, PlantedNamesAreLeftAloneAndTheInstallUsesFreshFolders) {
  const std::wstring temp = test::NewScratchFolder(L"planted_temp");
  test::ClearPendingRenames();
  // Start-up reaches the workspace about 0.2 s and the work folder about
  // 0.35 s after the start here; the windows leave room for a loaded machine.
  constexpr DWORD kWorkspaceMs = 1200, kWorkFolderMs = 1800;
  // The lead is twice what the sample promises, and two seconds more, for a
  // load that changes meanwhile (half as long again and one second was
  // overrun by 76 ms on a full test run).
  const size_t count = PlantedNames(temp, 0, kWorkspaceMs, kWorkFolderMs).names().size();
  const DWORD lead_ms = PlantingEstimateMs(count) * 2 + 2000;
  PlantedNames planted(temp, lead_ms, kWorkspaceMs, kWorkFolderMs);
  const DWORD planting_start = GetTickCount();
  planted.Plant();
  const DWORD planting_ms = GetTickCount() - planting_start;
  ASSERT_TRUE(planted.WaitForStart())
      << "planting " << count << " folders took " << planting_ms << " ms, longer than the lead of "
      << lead_ms << " ms";
  std::printf("planted %zu folders in %lu ms with a lead of %lu ms\n", count,
              static_cast<unsigned long>(planting_ms), static_cast<unsigned long>(lead_ms));

  // The work folder is removed at the end: note its name while it exists.
  std::set<std::wstring> work_folders;
  Watcher watcher([&] {
    for (const std::wstring& name : FoldersNamed(temp, L"Norvale_install_"))
      if (!planted.Planted(name)) work_folders.insert(name);
  });
  auto code = InstallWithTemp(temp, L"C:\\Planted");
  watcher.Stop();
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, static_cast<DWORD>(kResultOk));

  // Every planted folder is still there, as it was.
  size_t disturbed = 0;
  for (const std::wstring& name : planted.names())
    disturbed += !FolderIsEmpty(temp + name) || GetFileAttributesW((temp + name).c_str()) ==
                                                    INVALID_FILE_ATTRIBUTES;
  EXPECT_EQ(disturbed, 0u) << "of " << planted.names().size() << " planted folders";

  // The workspace is a folder of the run's own; its first name was planted,
  // so it carries a number from outside the window. It stays for the
  // temporary folder's own clean-up: a restart-time deletion there could be
  // carried elsewhere by a link the user puts in its place.
  std::vector<std::wstring> workspaces;
  for (const std::wstring& name : FoldersNamed(temp, L""))
    if (name.size() > 5 && !planted.Planted(name) && name.find(L"_base") != std::wstring::npos)
      workspaces.push_back(name);
  ASSERT_EQ(workspaces.size(), 1u);
  EXPECT_FALSE(planted.PlausibleTick(NameNumber(workspaces[0])))
      << WideToUtf8(workspaces[0]) << ": the first name tried was not among the planted ones";
  bool scheduled = false;
  for (const auto& [source, target] : test::PendingRenames()) {
    EXPECT_EQ(test::Lower(source).find(test::Lower(temp)) == 0 &&
                  planted.Planted(source.substr(temp.size(), source.find(L'\\', temp.size()) -
                                                                 temp.size())),
              false)
        << "scheduled inside a planted folder: " << WideToUtf8(source);
    scheduled |= test::Lower(source) == test::Lower(temp + workspaces[0]);
  }
  EXPECT_FALSE(scheduled) << "the workspace in the user's temporary folder is not scheduled";

  // The same for the work folder, which is gone again.
  ASSERT_EQ(work_folders.size(), 1u);
  const std::wstring work_folder = *work_folders.begin();
  EXPECT_FALSE(planted.PlausibleTick(NameNumber(work_folder)))
      << WideToUtf8(work_folder) << ": the first name tried was not among the planted ones";
  EXPECT_EQ(GetFileAttributesW((temp + work_folder).c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(test::FileExists(L"C:\\Planted\\Vanta Security\\config.ini"));
  test::ClearPendingRenames();
}

// What the watcher puts in place of each file, and how often it was refused
// or got through.
struct Swap {
  std::wstring relative;  // below the work folder
  std::string bait;
  int refused = 0;
  int swapped = 0;
};

TEST(HostileTempFolder, FilesInUseCannotBeSwapped) {
  static const test::Reference reference = test::ExtractReference(Installer());
  ASSERT_FALSE(reference.files.empty());
  const std::wstring temp = test::NewScratchFolder(L"swap_temp");
  const std::wstring log = test::NewScratchFolder(L"swap_log");
  std::string planted_library, other_archive;
  ASSERT_TRUE(test::ReadWholeFile(test::BinFile(L"planted_library.dll"), &planted_library));
  ASSERT_TRUE(test::ReadWholeFile(test::BinFile(L"product.7z"), &other_archive));
  const std::wstring extracted = reference.files.front();
  Swap swaps[] = {
      {L"7z.dll", planted_library},
      {L"temp.7z", other_archive},
      {L"temp_files\\" + extracted, "someone else's file"},
  };
  const std::wstring bait = temp + L"bait.bin";
  Watcher watcher([&] {
    for (const std::wstring& name : FoldersNamed(temp, L"Norvale_install_")) {
      for (Swap& swap : swaps) {
        const std::wstring target = temp + name + L"\\" + swap.relative;
        if (GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
        test::WriteWholeFile(bait, swap.bait);
        if (MoveFileExW(bait.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING))
          ++swap.swapped;
        else
          ++swap.refused;
      }
    }
  });
  // The install of the test before registered its folder: this one starts fresh.
  SHDeleteKeyW(HKEY_LOCAL_MACHINE,
               L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\VIRiziRozo.exe");
  auto code = InstallWithTemp(temp, L"C:\\Swapped", log);
  watcher.Stop();
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, static_cast<DWORD>(kResultOk));

  for (const Swap& swap : swaps)
    EXPECT_GT(swap.refused, 0) << WideToUtf8(swap.relative) << " was never tried while in use";
  EXPECT_FALSE(test::FileExists(log + L"7z.dll.loaded")) << "the planted library ran";
  size_t differing = 0;
  for (const std::wstring& rel : reference.files)
    differing += !test::SameBytes(JoinPath(reference.folder, rel),
                                  JoinPath(L"C:\\Swapped\\Vanta Security", rel));
  EXPECT_EQ(differing, 0u) << "files not installed as archived";
  test::ClearPendingRenames();
}

}  // namespace
}  // namespace norvale
