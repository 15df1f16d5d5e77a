// Installer.exe end to end: a second instance, the workspace fallback, the
// workspace left for deletion at the next restart, an import table older
// Windows can load and that names no library a planted copy could replace. The program is started the way a user or script would,
// and judged by its exit code and traces.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>
#include <shellapi.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/reg_key.h"
#include "common/unique_handle.h"
#include "common/wstr.h"
#include "startup/test_files.h"
#include "support/run_program.h"
#include "support/test_paths.h"
#include "ui/window_driver.h"

namespace norvale {
namespace {

using test::Exists;
using test::PendingDeletions;
using test::TempPath;

const wchar_t kMutexName[] = L"Local\\VXNorvaleSafeI18NInstaller";
const wchar_t kWindowClass[] = L"VXNorvaleInstallerClass";

std::wstring g_installer;  // the program under test; a copy elsewhere in one test
std::wstring InstallerPath() {
  return g_installer.empty() ? test::BinFile(L"Installer.exe") : g_installer;
}

// The workspace needs the installer's base library resource.
bool InstallerCarriesBaseLibrary() {
  HMODULE module = LoadLibraryExW(InstallerPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return false;
  bool found = FindResourceW(module, MAKEINTRESOURCEW(504), L"FILE") != nullptr;
  FreeLibrary(module);
  return found;
}

// Every run below needs the base library resource; without it a run ends at
// the workspace, which must fail these tests rather than skip them.
#define REQUIRE_BASE_LIBRARY() \
  ASSERT_TRUE(InstallerCarriesBaseLibrary()) << "Installer.exe has no base library resource"

// Runs the program under test with `arguments` (and environment variables
// replaced) and returns its exit code; this thread's windows keep answering
// while the child looks for them.
std::optional<DWORD> RunInstaller(
    const std::wstring& arguments,
    const std::vector<std::pair<std::wstring, std::wstring>>& env = {}) {
  test::RunOptions options;
  options.environment = env;
  options.pump_messages = true;
  return test::RunProgram(InstallerPath(), arguments, options);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(window, message, wparam, lparam);
}

HWND MakeWindow(const wchar_t* class_name, const wchar_t* title) {
  WNDCLASSW window_class = {};
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = class_name;
  RegisterClassW(&window_class);
  HWND window = CreateWindowW(class_name, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200,
                              100, nullptr, nullptr, window_class.hInstance, nullptr);
  return window;
}

void Pump() {
  MSG message;
  for (int i = 0; i < 20; ++i) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    Sleep(10);
  }
}

// Holds the instance mutex as a running installer would, so that a started
// Installer.exe goes through start-up and ends at the single-instance step:
// the workspace is made and left behind whatever later steps would do.
class HeldInstance {
 public:
  HeldInstance() : mutex_(CreateMutexW(nullptr, TRUE, kMutexName)) {}
  ~HeldInstance() {
    if (mutex_) CloseHandle(mutex_);
  }
  bool held() const { return mutex_ != nullptr; }

 private:
  HANDLE mutex_;
};

TEST(InstallerRun, SecondInstanceEndsWith105) {
  REQUIRE_BASE_LIBRARY();
  HANDLE mutex = CreateMutexW(nullptr, TRUE, kMutexName);
  ASSERT_NE(mutex, nullptr);
  HWND first = MakeWindow(kWindowClass, L"first installer");
  HWND other = MakeWindow(L"NorvaleOtherWindow", L"something else");
  ASSERT_TRUE(first && other);
  SetForegroundWindow(other);
  Pump();
  ASSERT_EQ(GetForegroundWindow(), other);

  EXPECT_EQ(RunInstaller(L"/s"), 105u);
  Pump();
  EXPECT_EQ(GetForegroundWindow(), other) << "a silent second start only ends";

  EXPECT_EQ(RunInstaller(L""), 105u);
  Pump();
  EXPECT_EQ(GetForegroundWindow(), first) << "the running installer comes to the front";

  DestroyWindow(other);
  DestroyWindow(first);
  CloseHandle(mutex);
}

// The limited half of this administrator's split token, as a program started
// by the user (not elevated) runs with it.
UniqueHandle LimitedToken() {
  UniqueHandle own, primary;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, own.put())) return {};
  TOKEN_LINKED_TOKEN linked = {};
  DWORD size = 0;
  if (!GetTokenInformation(own.get(), TokenLinkedToken, &linked, sizeof(linked), &size)) return {};
  UniqueHandle limited(linked.LinkedToken);
  if (!DuplicateTokenEx(limited.get(), MAXIMUM_ALLOWED, nullptr, SecurityImpersonation,
                        TokenPrimary, primary.put()))
    return {};
  return primary;
}

// The id of a running process with this file name, or 0.
DWORD FindProcess(const wchar_t* name) {
  UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  PROCESSENTRY32W entry = {sizeof(entry)};
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    if (_wcsicmp(entry.szExeFile, name) == 0) return entry.th32ProcessID;
  }
  return 0;
}

// The command line another (32-bit) process was started with, from its
// process parameters.
std::wstring CommandLineOf(HANDLE process) {
  PROCESS_BASIC_INFORMATION basic = {};
  if (NtQueryInformationProcess(process, ProcessBasicInformation, &basic, sizeof(basic),
                                nullptr) != 0)
    return {};
  PEB peb = {};
  RTL_USER_PROCESS_PARAMETERS parameters = {};
  if (!ReadProcessMemory(process, basic.PebBaseAddress, &peb, sizeof(peb), nullptr) ||
      !ReadProcessMemory(process, peb.ProcessParameters, &parameters, sizeof(parameters), nullptr))
    return {};
  std::wstring text(parameters.CommandLine.Length / sizeof(wchar_t), L'\0');
  if (!ReadProcessMemory(process, parameters.CommandLine.Buffer, text.data(),
                         parameters.CommandLine.Length, nullptr))
    return {};
  return text;
}

using test::VisibleWindowOf;

// A message box of the process.
HWND DialogOf(DWORD pid) { return VisibleWindowOf(pid, L"#32770"); }

// Started unelevated, the installer restarts itself through the trust-checked
// launch: the second instance runs the program's own file with the first
// one's command line and " /elevated". Wine never grants the elevation, so the
// second instance, still limited, says so once and ends with 106 as well
// instead of restarting again.
TEST(InstallerRun, UnelevatedStartRestartsItselfElevated) {
  REQUIRE_BASE_LIBRARY();
  UniqueHandle limited = LimitedToken();
  ASSERT_TRUE(limited.valid());
  test::RunOptions options;
  options.token = limited.get();
  options.limit_ms = 90000;
  EXPECT_EQ(test::RunProgram(InstallerPath(), L"/c:ab.1234.5678", options), 106u)
      << "the first instance ends once the restart is started";

  DWORD second_pid = 0;
  HWND box = nullptr;
  for (int i = 0; i < 600 && box == nullptr; ++i) {
    if (second_pid == 0) second_pid = FindProcess(L"Installer.exe");
    if (second_pid != 0) box = DialogOf(second_pid);
    if (box == nullptr) Sleep(100);
  }
  ASSERT_NE(second_pid, 0u) << "no second instance started";
  UniqueHandle second(
      OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | SYNCHRONIZE, FALSE, second_pid));
  ASSERT_TRUE(second.valid());
  // The program's own file, then as parameters the whole first command line
  // (which begins with the program path) and the mark.
  const std::wstring second_line = CommandLineOf(second.get());
  const std::wstring parameters = L"\"" + InstallerPath() + L"\" /c:ab.1234.5678 /elevated";
  ASSERT_GT(second_line.size(), parameters.size()) << WideToUtf8(second_line);
  EXPECT_EQ(second_line.substr(second_line.size() - parameters.size()), parameters);
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(second_line.c_str(), &count);
  ASSERT_NE(argv, nullptr);
  EXPECT_EQ(_wcsicmp(argv[0], InstallerPath().c_str()), 0) << WideToUtf8(argv[0]);
  LocalFree(argv);
  ASSERT_NE(box, nullptr) << "the still limited second instance shows no failure box";
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  ASSERT_EQ(WaitForSingleObject(second.get(), 60000), WAIT_OBJECT_0);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(second.get(), &code));
  EXPECT_EQ(code, 106u);
  test::ClearPendingRenames();
}

bool StartsWith(const std::wstring& s, const std::wstring& prefix) {
  return _wcsnicmp(s.c_str(), prefix.c_str(), prefix.size()) == 0;
}

// The workspace library scheduled for deletion under `parent`, or empty.
std::wstring ScheduledLibraryUnder(const std::wstring& parent) {
  for (const auto& source : PendingDeletions()) {
    if (StartsWith(source, L"\\??\\" + parent) && source.size() > 15 &&
        _wcsicmp(source.c_str() + source.size() - 15, L"Devavirozir.dll") == 0)
      return source.substr(4);
  }
  return {};
}

// The workspace in the user's temporary folder is not scheduled for deletion
// at the restart: the user could swap its folder for a link before then, and
// the session manager would delete wherever the link points. It is left for
// the temporary folder's own clean-up.
TEST(InstallerRun, WorkspaceInTheTemporaryFolderIsNotScheduled) {
  REQUIRE_BASE_LIBRARY();
  HeldInstance running;
  ASSERT_TRUE(running.held());
  test::ClearPendingRenames();
  EXPECT_EQ(RunInstaller(L"/s"), 105u);
  EXPECT_EQ(ScheduledLibraryUnder(TempPath()), L"") << "nothing scheduled in the user's folder";
  for (const auto& source : PendingDeletions())
    EXPECT_FALSE(StartsWith(source, L"\\??\\" + TempPath())) << WideToUtf8(source);
  test::ClearPendingRenames();
}

TEST(InstallerRun, UnwritableTemporaryFolderFallsBackThenFails) {
  REQUIRE_BASE_LIBRARY();
  HeldInstance running;
  ASSERT_TRUE(running.held());
  test::ClearPendingRenames();
  const std::wstring blocker = TempPath() + L"temp_is_a_file";
  test::WriteText(blocker, "x");
  const std::vector<std::pair<std::wstring, std::wstring>> bad_temp = {
      {L"TEMP", blocker + L"\\tmp"}, {L"TMP", blocker + L"\\tmp"}};

  EXPECT_EQ(RunInstaller(L"/s", bad_temp), 105u);
  std::wstring library = ScheduledLibraryUnder(test::CommonAppData());
  ASSERT_FALSE(library.empty()) << "the library lands under the common application data folder";
  EXPECT_TRUE(Exists(library));
  test::ClearPendingRenames();

  // With the common folder unusable too the run ends with 103.
  test::CommonAppDataRedirect common_app_data;
  ASSERT_EQ(common_app_data.Point(blocker + L"\\data"), ERROR_SUCCESS);
  EXPECT_EQ(RunInstaller(L"/s", bad_temp), 103u);
  EXPECT_EQ(RunInstaller(L"", bad_temp), 103u) << "also before any window";
}

// The workspace folders in the temporary folder: each run makes one and
// leaves it to that folder's own clean-up.
std::set<std::wstring> Workspaces() {
  std::set<std::wstring> names;
  WIN32_FIND_DATAW found = {};
  HANDLE find = FindFirstFileW((TempPath() + L"*_base").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) names.insert(found.cFileName);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return names;
}

// How many of them are not in `before`.
size_t NewWorkspaceCount(const std::set<std::wstring>& before) {
  size_t count = 0;
  for (const std::wstring& name : Workspaces()) count += before.count(name) == 0;
  return count;
}

TEST(InstallerRun, ShellRecordsOfTheProgramAreCleaned) {
  REQUIRE_BASE_LIBRARY();
  // The clean-ups come before the single-instance step; the second start
  // then ends at that step.
  HeldInstance running;
  ASSERT_TRUE(running.held());
  HWND first = MakeWindow(kWindowClass, L"first installer");
  HWND other = MakeWindow(L"NorvaleOtherWindow", L"something else");
  ASSERT_TRUE(first && other);
  SetForegroundWindow(other);
  Pump();
  test::ClearPendingRenames();
  const std::wstring path = InstallerPath();
  RegKey layers;
  ASSERT_EQ(layers.Create(HKEY_CURRENT_USER,
                          L"Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers",
                          KEY_SET_VALUE | KEY_QUERY_VALUE),
            ERROR_SUCCESS);
  ASSERT_EQ(layers.WriteString(path.c_str(), L"WINXPSP3"), ERROR_SUCCESS);
  RegKey mui;
  ASSERT_EQ(mui.Create(HKEY_CLASSES_ROOT,
                       L"Local Settings\\Software\\Microsoft\\Windows\\Shell\\MuiCache",
                       KEY_SET_VALUE | KEY_QUERY_VALUE),
            ERROR_SUCCESS);
  const std::wstring friendly = path + L".FriendlyAppName";
  ASSERT_EQ(mui.WriteString(friendly.c_str(), L"Installer Module"), ERROR_SUCCESS);

  // The layer is removed and the program starts itself again, then ends with 0.
  const std::set<std::wstring> before = Workspaces();
  EXPECT_EQ(RunInstaller(L"/s"), 0u);
  EXPECT_FALSE(layers.HasValue(path.c_str()));
  // The second start makes a workspace of its own beside the first's.
  for (int i = 0; i < 150 && NewWorkspaceCount(before) < 2; ++i) Pump();  // answers the second start
  EXPECT_EQ(NewWorkspaceCount(before), 2u) << "the program started again";
  // The display-name clean-up is for systems whose major version is above 5
  // and minor version above 1: Windows 7 (6.1, the test prefix) is not one.
  OSVERSIONINFOW version = {sizeof(version)};
  ASSERT_TRUE(GetVersionExW(&version));
  ASSERT_EQ(version.dwMajorVersion * 10 + version.dwMinorVersion, 61u) << "a Windows 7 prefix";
  EXPECT_TRUE(mui.HasValue(friendly.c_str())) << "Windows 7 keeps the cached display name";
  Pump();
  EXPECT_EQ(GetForegroundWindow(), other)
      << "the second start kept the options: silent, it did not raise the running installer";
  DestroyWindow(other);
  DestroyWindow(first);
  test::ClearPendingRenames();
}

// Walks the import directory of the image at `path`: `visit` gets each
// imported library's name and a way to reach the file's bytes by address.
template <typename Visit>
void WalkImports(const std::wstring& path, Visit visit) {
  UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr));
  if (!file) return;
  UniqueHandle mapping(CreateFileMappingW(file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
  if (!mapping) return;
  UniqueMappedView view(MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0));
  if (!view) return;
  auto* base = static_cast<const BYTE*>(view.get());
  auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  const IMAGE_SECTION_HEADER* sections = IMAGE_FIRST_SECTION(nt);
  auto at = [&](DWORD rva) -> const BYTE* {
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
      const IMAGE_SECTION_HEADER& s = sections[i];
      if (rva >= s.VirtualAddress && rva < s.VirtualAddress + s.SizeOfRawData)
        return base + s.PointerToRawData + (rva - s.VirtualAddress);
    }
    return nullptr;
  };
  DWORD directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
  for (auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(at(directory));
       entry && entry->Name; ++entry)
    visit(reinterpret_cast<const char*>(at(entry->Name)), *entry, at);
}

std::vector<std::string> ImportedLibraries(const std::wstring& path) {
  std::vector<std::string> libraries;
  WalkImports(path, [&](const char* library, const IMAGE_IMPORT_DESCRIPTOR&, auto) {
    libraries.push_back(library);
  });
  return libraries;
}

// The functions `path` imports by name from `dll` (any case).
std::vector<std::string> NamedImports(const std::wstring& path, const char* dll) {
  std::vector<std::string> names;
  WalkImports(path, [&](const char* library, const IMAGE_IMPORT_DESCRIPTOR& entry, auto at) {
    if (_stricmp(library, dll) != 0) return;
    DWORD thunks = entry.OriginalFirstThunk ? entry.OriginalFirstThunk : entry.FirstThunk;
    for (auto* thunk = reinterpret_cast<const IMAGE_THUNK_DATA32*>(at(thunks));
         thunk && thunk->u1.AddressOfData; ++thunk) {
      if (IMAGE_SNAP_BY_ORDINAL32(thunk->u1.Ordinal)) continue;
      auto* by_name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(at(thunk->u1.AddressOfData));
      if (by_name) names.push_back(reinterpret_cast<const char*>(by_name->Name));
    }
  });
  return names;
}

// Windows XP's shlwapi and shell32 export some functions by ordinal only, and
// its kernel32 lacks some of later systems: importing one by name keeps the
// program from loading there at all.
TEST(InstallerImage, ImportsOnlyWhatWindowsXpExportsByName) {
  const struct {
    const char* dll;
    std::vector<const char*> missing_on_xp;
  } rows[] = {
      {"shlwapi.dll", {"IsOS", "SHCreateMemStream"}},
      {"shell32.dll", {"SHCreateDirectory"}},
      {"kernel32.dll", {"GetTickCount64", "InitializeSRWLock", "AcquireSRWLockExclusive",
                        "InitializeConditionVariable", "SleepConditionVariableCS",
                        "InitOnceExecuteOnce", "InterlockedCompareExchange64",
                        "GetFileInformationByHandleEx", "QueryFullProcessImageNameW",
                        "GetFinalPathNameByHandleW", "SetFileInformationByHandle",
                        "CreateSymbolicLinkW", "GetVolumeInformationByHandleW", "CancelIoEx"}},
      {"advapi32.dll", {"RegDeleteTreeW", "RegDeleteKeyExW", "RegGetValueW"}},
  };
  ASSERT_FALSE(NamedImports(InstallerPath(), "kernel32.dll").empty()) << "import table read";
  for (const auto& row : rows) {
    const std::vector<std::string> names = NamedImports(InstallerPath(), row.dll);
    for (const char* name : row.missing_on_xp)
      EXPECT_EQ(std::count(names.begin(), names.end(), name), 0) << row.dll << "!" << name;
  }
}

// The libraries Windows takes from the system folder on every version the
// installer runs on, Windows XP to 11: the KnownDLLs that every one of them
// lists (later Windows no longer lists urlmon.dll, wininet.dll and
// version.dll; imm32.dll, psapi.dll and setupapi.dll joined only with Vista),
// and msvcrt.dll, shlwapi.dll and ws2_32.dll, which Vista and later list and
// which XP maps as libraries its listed ones import (ole32.dll, shell32.dll,
// wldap32.dll). Anything else in the import table would be looked up beside
// the program first, before any of its code runs; the program loads it from
// the system folder itself once it has restricted the search.
TEST(InstallerImage, ImportsOnlyLibrariesWindowsTakesFromTheSystemFolder) {
  const char* const protected_libraries[] = {
      "advapi32.dll", "comdlg32.dll", "gdi32.dll",  "imagehlp.dll", "kernel32.dll", "msvcrt.dll",
      "ole32.dll",    "oleaut32.dll", "rpcrt4.dll", "shell32.dll",  "shlwapi.dll",  "user32.dll",
      "wldap32.dll",  "ws2_32.dll"};
  const std::vector<std::string> libraries = ImportedLibraries(InstallerPath());
  ASSERT_FALSE(libraries.empty()) << "import table read";
  for (const std::string& library : libraries) {
    bool known = false;
    for (const char* name : protected_libraries) known |= _stricmp(library.c_str(), name) == 0;
    EXPECT_TRUE(known) << library << " would be looked up beside Installer.exe";
  }
}

// A copy of the program in a folder anyone could drop files into, beside
// libraries named like ones it loads. With native libraries first for the
// program (Wine takes its per-program overrides from the registry; the
// environment's are not handed to a child), Wine searches as Windows does,
// the program's folder first.
class PlantedLibraries : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = TempPath() + L"Downloads";
    CreateDirectoryW(folder_.c_str(), nullptr);
    installer_ = folder_ + L"\\Installer.exe";
    ASSERT_TRUE(CopyFileW(test::BinFile(L"Installer.exe").c_str(), installer_.c_str(), FALSE));
    for (const wchar_t* name : kNames)
      ASSERT_TRUE(CopyFileW(test::BinFile(L"planted_library.dll").c_str(),
                            (folder_ + L"\\" + name).c_str(), FALSE));
    ASSERT_EQ(overrides_.Create(HKEY_CURRENT_USER, kOverridesKey, KEY_SET_VALUE), ERROR_SUCCESS);
    for (const wchar_t* name : kNames) {
      std::wstring module = name;
      module.resize(module.size() - 4);  // without ".dll"
      ASSERT_EQ(overrides_.WriteString(module.c_str(), L"native,builtin"), ERROR_SUCCESS);
    }
  }
  void TearDown() override {
    overrides_.Close();
    RegDeleteKeyW(HKEY_CURRENT_USER, kOverridesKey);
  }

  std::vector<std::wstring> Loaded() const {
    std::vector<std::wstring> loaded;
    for (const wchar_t* name : kNames)
      if (Exists(folder_ + L"\\" + name + L".loaded")) loaded.push_back(name);
    return loaded;
  }

  std::optional<DWORD> Run(const std::wstring& arguments, DWORD limit_ms,
                           std::function<bool(DWORD)> end_when = {}) {
    test::RunOptions options;
    options.environment = {{L"NORVALE_PLANT_LOG", folder_}};
    options.pump_messages = true;
    options.limit_ms = limit_ms;
    options.end_when = std::move(end_when);
    return test::RunProgram(installer_, arguments, options);
  }

  // Not version.dll: Wine's own user32.dll imports it (Windows' does not), so
  // under Wine it is loaded with user32.dll before the program runs; the
  // import-table test keeps it out of the program's own imports.
  static constexpr const wchar_t* kNames[] = {L"netapi32.dll", L"uxtheme.dll", L"gdiplus.dll",
                                              L"urlmon.dll"};
  static constexpr const wchar_t* kOverridesKey =
      L"Software\\Wine\\AppDefaults\\Installer.exe\\DllOverrides";
  RegKey overrides_;
  std::wstring folder_;
  std::wstring installer_;
};

TEST_F(PlantedLibraries, AreNotLoadedSilentOrInteractive) {
  REQUIRE_BASE_LIBRARY();
  {
    // Silent, ending at the single-instance step: past the library loads of
    // start-up (gdiplus.dll by bare name among them).
    HeldInstance running;
    ASSERT_TRUE(running.held());
    EXPECT_EQ(Run(L"/s", 120000), 105u);
  }
  // Interactive: whatever that path loads up to its main window (common
  // controls and themes with it); the window then waits for a person, so the
  // run is ended once it shows.
  bool window_shown = false;
  Run(L"", 90000, [&](DWORD pid) {
    return window_shown = VisibleWindowOf(pid, kWindowClass) != nullptr;
  });
  EXPECT_TRUE(window_shown) << "the interactive run showed no main window";
  EXPECT_TRUE(Loaded().empty()) << WideToUtf8(Loaded().front()) << " was loaded";

  // The planted library does leave its mark when it is loaded.
  const std::wstring probe = folder_ + L"\\planted_probe.dll";
  ASSERT_TRUE(CopyFileW(test::BinFile(L"planted_library.dll").c_str(), probe.c_str(), FALSE));
  SetEnvironmentVariableW(L"NORVALE_PLANT_LOG", folder_.c_str());
  HMODULE planted = LoadLibraryW(probe.c_str());
  SetEnvironmentVariableW(L"NORVALE_PLANT_LOG", nullptr);
  ASSERT_NE(planted, nullptr);
  FreeLibrary(planted);
  EXPECT_TRUE(Exists(probe + L".loaded"));
  test::ClearPendingRenames();
}

// A silent install folder too long to be made ends with 109 and leaves
// nothing of the path behind, though its shorter parents could be made.
TEST(InstallerRun, TooLongSilentFolderEndsWith109LeavingNothing) {
  REQUIRE_BASE_LIBRARY();
  std::wstring folder = L"C:\\TooLong\\";
  while (folder.size() < 303) folder += folder.size() % 50 == 0 ? L'\\' : L'x';
  EXPECT_EQ(RunInstaller(L"/s:\"" + folder + L"\""), 109u);
  EXPECT_FALSE(Exists(L"C:\\TooLong")) << "the folders made to test the path stay";
  test::ClearPendingRenames();
}

TEST(InstallerRun, MissingGdiPlusEndsWith102) {
  REQUIRE_BASE_LIBRARY();
  // No gdiplus.dll in the system folder, and no built-in one allowed instead
  // (a copy beside the program is never looked at).
  wchar_t system[MAX_PATH];
  ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
  const std::wstring gdiplus = std::wstring(system) + L"\\gdiplus.dll";
  ASSERT_TRUE(MoveFileW(gdiplus.c_str(), (gdiplus + L".away").c_str()));
  std::optional<DWORD> code =
      RunInstaller(L"/s", {{L"WINEDLLOVERRIDES", L"mscoree,mshtml=;gdiplus=n"}});
  ASSERT_TRUE(MoveFileW((gdiplus + L".away").c_str(), gdiplus.c_str()));
  EXPECT_EQ(code, 102u);
  HeldInstance running;
  EXPECT_EQ(RunInstaller(L"/s"), 105u) << "the same run with the real library goes on";
  test::ClearPendingRenames();
}

}  // namespace
}  // namespace norvale
