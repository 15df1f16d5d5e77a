// Installer.exe's promise, end to end: exit 0 means the product is wholly
// installed; any failure of the copy leaves the machine as it was. The faults
// are real: D: is a file system that holds few files (setup script), filled
// by the test so that the copy runs out of room; a folder stands where the
// product has a file; the installer is killed in the middle of the copy.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlwapi.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/reg_key.h"
#include "common/result_codes.h"
#include "common/unique_handle.h"
#include "common/wstr.h"
#include "install/files/journal_format.h"
#include "install/procedure/reference_tree.h"
#include "install/procedure/test_support.h"
#include "standin_record.h"
#include "support/file_tree.h"
#include "support/run_program.h"
#include "support/running_product.h"
#include "support/test_paths.h"

namespace norvale {
namespace {

constexpr DWORD kRunLimitMs = 240000;
constexpr wchar_t kAppPaths[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\VIRiziRozo.exe";
constexpr wchar_t kUninstall[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NorvaleVantaSecurity";
constexpr wchar_t kService[] = L"SYSTEM\\CurrentControlSet\\Services\\RIDezidaVuzizir";
constexpr wchar_t kRollbackFolder[] = L"~NorvaleRollback";

std::wstring Installer() { return test::BinFile(L"Installer.exe"); }

// Every value of the product's registration that an update could change: its
// App Paths entry, the uninstall entry and the active-defence service.
std::map<std::wstring, std::wstring> Registration() {
  std::map<std::wstring, std::wstring> values;
  for (const wchar_t* path : {kAppPaths, kUninstall, kService}) {
    RegKey key;
    const REGSAM view = path == kService ? 0 : KEY_WOW64_32KEY;
    if (key.Open(HKEY_LOCAL_MACHINE, path, KEY_READ | view) != ERROR_SUCCESS) continue;
    for (DWORD i = 0;; ++i) {
      wchar_t name[256];
      DWORD name_chars = 256, type = 0, size = 4096;
      BYTE data[4096];
      if (RegEnumValueW(key.get(), i, name, &name_chars, nullptr, &type, data, &size) !=
          ERROR_SUCCESS)
        break;
      values[std::wstring(path) + L"|" + name] =
          FormatW(L"%lu:", type) + std::wstring(reinterpret_cast<wchar_t*>(data), size / 2);
    }
  }
  return values;
}

// Takes files from D: until it holds no more, then gives `spare` back: the
// next copy runs out of room after about that many new files.
class Filler {
 public:
  explicit Filler(size_t spare) {
    CreateDirectoryW(kFolder, nullptr);
    for (size_t i = 0;; ++i) {
      const std::wstring name = FormatW(L"%s\\%zu", kFolder, i);
      UniqueFile file(CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
      if (!file) break;
      files_.push_back(name);
    }
    for (size_t i = 0; i < spare && !files_.empty(); ++i) {
      DeleteFileW(files_.back().c_str());
      files_.pop_back();
    }
  }
  ~Filler() {
    for (const std::wstring& name : files_) DeleteFileW(name.c_str());
    RemoveDirectoryW(kFolder);
  }
  size_t taken() const { return files_.size(); }

 private:
  static constexpr wchar_t kFolder[] = L"D:\\filler";
  std::vector<std::wstring> files_;
};

class InstallerRollbackTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { reference_ = new test::Reference(test::ExtractReference(Installer())); }
  static void TearDownTestSuite() { delete reference_; }

  static void ForgetInstalledProduct() { SHDeleteKeyW(HKEY_LOCAL_MACHINE, kAppPaths); }

  // The product installed fresh into `parent`, and registered for the update.
  static void InstallProduct(const std::wstring& parent) {
    ForgetInstalledProduct();
    auto code = test::RunProgram(Installer(), L"/s:\"" + parent + L"\\\"", kRunLimitMs);
    ASSERT_TRUE(code.has_value());
    ASSERT_EQ(*code, static_cast<DWORD>(kResultOk));
    ASSERT_TRUE(test::RecordInstalledProduct(parent + L"\\Vanta Security"));
  }

  // The whole product is in `install`, as the archive has it, and nothing of
  // the run is left aside.
  static void ExpectWholeProduct(const std::wstring& install) {
    for (const std::wstring& file : reference_->files)
      EXPECT_TRUE(test::SameBytes(JoinPath(reference_->folder, file), JoinPath(install, file)))
          << WideToUtf8(file);
    // What was moved aside is gone, or waits for the restart where something
    // (the product's running service) still holds it.
    const std::wstring aside = JoinPath(install, kRollbackFolder);
    EXPECT_FALSE(test::FileExists(aside + L"\\journal.log"));
    const auto pending = test::PendingRenames();
    auto deleted_at_restart = [&](const std::wstring& path) {
      for (const auto& [from, to] : pending)
        if (to.empty() && test::Lower(from) == test::Lower(path)) return true;
      return false;
    };
    for (const std::wstring& left : test::FilesBelow(aside))
      EXPECT_TRUE(deleted_at_restart(aside + L"\\" + left)) << WideToUtf8(left);
    if (test::FolderExists(aside)) {
      EXPECT_TRUE(deleted_at_restart(aside));
    }
  }

  static test::Reference* reference_;
};
test::Reference* InstallerRollbackTest::reference_ = nullptr;

// A failed copy, fresh or over an installed product: exit 110, every earlier
// file as it was (bytes and times), nothing new left, the registration as it
// was, and the earlier product's main program running again.
TEST_F(InstallerRollbackTest, AFailedCopyLeavesTheMachineAsItWas) {
  ASSERT_FALSE(reference_->files.empty());
  struct Case {
    const char* why;
    const wchar_t* parent;  // the folder given to /s: (the product goes below it)
    bool update;
    bool stops_product;  // the run got as far as stopping the running product
    // Makes the fault; what it returns lives until the run is over.
    std::shared_ptr<void> (*fault)(const std::wstring& install);
  } cases[] = {
      {"fresh install, the drive fills during the copy", L"D:\\Fresh", false, false,
       [](const std::wstring&) { return std::shared_ptr<void>(std::make_shared<Filler>(60)); }},
      {"fresh install, a folder stands where the product has a file", L"C:\\Blocked", false, false,
       [](const std::wstring& install) {
         CreateDirectoryW(FolderOf(install).c_str(), nullptr);
         CreateDirectoryW(install.c_str(), nullptr);
         CreateDirectoryW((install + L"\\Uninstall.exe").c_str(), nullptr);
         return std::shared_ptr<void>();
       }},
      {"update, the drive fills during the copy", L"D:\\Apps", true, true,
       [](const std::wstring&) { return std::shared_ptr<void>(std::make_shared<Filler>(60)); }},
      // The earlier product's seeded values differ from this run's, and the
      // drive has room for the journal but not for copies of the seeds, which
      // are changed in place: nothing may be changed that cannot be put back.
      {"update, no room to keep the seeds aside", L"D:\\Apps", true, false,
       [](const std::wstring& install) {
         WritePrivateProfileStringW(L"UI", L"title", L"Earlier title",
                                    (install + L"\\config.ini").c_str());
         WritePrivateProfileStringW(L"Font", L"Size1", L"-13",
                                    (install + L"\\i18n\\i18n.ini").c_str());
         WritePrivateProfileStringW(L"qurl", L"default_lang", L"de",
                                    (install + L"\\softmgr\\AdvUtils.ini").c_str());
         return std::shared_ptr<void>(std::make_shared<Filler>(3));
       }},
      {"update, a folder stands where the product has a file", L"D:\\Apps", true, true,
       [](const std::wstring& install) {
         DeleteFileW((install + L"\\Uninstall.exe").c_str());
         CreateDirectoryW((install + L"\\Uninstall.exe").c_str(), nullptr);
         return std::shared_ptr<void>();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::wstring parent = c.parent;
    const std::wstring install = parent + L"\\Vanta Security";
    test::RunningProduct running;
    if (c.update) {
      if (!test::FolderExists(install)) InstallProduct(parent);
      ASSERT_TRUE(running.Start(install));
    } else {
      ForgetInstalledProduct();
    }
    std::shared_ptr<void> fault = c.fault(install);
    const test::FileTree files = test::TreeOf(parent);
    const auto registration = Registration();
    standin::ClearCalls();

    auto code = test::RunProgram(Installer(), c.update ? L"/s" : L"/s:\"" + parent + L"\\\"",
                                 kRunLimitMs);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, static_cast<DWORD>(kResultFileMissing));
    fault.reset();
    EXPECT_EQ(test::TreeDifferences(files, test::TreeOf(parent)), L"");
    EXPECT_EQ(Registration(), registration);
    // The product the update stopped runs again, started as an install ends;
    // one it never stopped is left alone.
    const auto starts = standin::ReadCallsOf(L"VIRiziRozo.exe", L"run");
    if (c.update && c.stops_product) {
      ASSERT_EQ(starts.size(), 1u);
      EXPECT_NE(starts[0].find(L"/install"), std::wstring::npos);
    } else {
      EXPECT_TRUE(starts.empty());
    }
  }
  // The folder that stood in the way goes; the update then succeeds.
  RemoveDirectoryW(L"D:\\Apps\\Vanta Security\\Uninstall.exe");
  auto code = test::RunProgram(Installer(), L"/s", kRunLimitMs);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, static_cast<DWORD>(kResultOk));
  ExpectWholeProduct(L"D:\\Apps\\Vanta Security");
}

// Which file a path names now (0 when none): a replaced file gets another.
uint64_t FileId(const std::wstring& path) {
  UniqueFile file(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  if (!file || !GetFileInformationByHandle(file.get(), &info)) return 0;
  return (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}

// The installer killed in the middle of an update's copy: the next run of the
// same installer finishes the update with 0 and leaves nothing aside, also
// when the product's programs were started again from the half-updated
// folder before it (as a restart or the next logon does), holding the very
// files the next run must put back.
TEST_F(InstallerRollbackTest, AKilledUpdateIsFinishedByTheNextRun) {
  const struct {
    const char* why;
    const wchar_t* parent;
    bool programs_started_again;
  } rows[] = {
      {"nothing runs when the next run starts", L"C:\\Killed", false},
      {"the product's programs run again from the folder", L"C:\\KilledRestarted", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    const std::wstring parent = row.parent;
    const std::wstring install = parent + L"\\Vanta Security";
    InstallProduct(parent);
    const std::wstring journal = install + L"\\" + kRollbackFolder + L"\\journal.log";
    std::vector<uint64_t> installed_ids;
    for (size_t i = 0; i < test::kRunningProductProgramCount; ++i)
      installed_ids.push_back(FileId(JoinPath(install, test::kRunningProductPrograms[i])));

    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    std::wstring command = L"\"" + Installer() + L"\" /s";
    ASSERT_TRUE(CreateProcessW(Installer().c_str(), command.data(), nullptr, nullptr, FALSE, 0,
                               nullptr, nullptr, &startup, &process));
    UniqueHandle installer(process.hProcess), thread(process.hThread);
    // Killed once a good part of the files is aside or new; when the
    // programs are to run again, once each program's file is a new copy, so
    // that what they hold is what the next run must put back.
    size_t lines = 0;
    bool programs_replaced = !row.programs_started_again;
    for (DWORD waited = 0; waited < kRunLimitMs && (lines < 100 || !programs_replaced);
         waited += 10) {
      std::string bytes;
      if (test::ReadWholeFile(journal, &bytes)) lines = std::count(bytes.begin(), bytes.end(), '\n');
      if (!programs_replaced) {
        programs_replaced = true;
        for (size_t i = 0; i < test::kRunningProductProgramCount; ++i) {
          const std::wstring program = JoinPath(install, test::kRunningProductPrograms[i]);
          programs_replaced = programs_replaced && FileId(program) != 0 &&
                              FileId(program) != installed_ids[i];
        }
      }
      if (WaitForSingleObject(installer.get(), 10) == WAIT_OBJECT_0) break;
    }
    ASSERT_GE(lines, 100u) << "the copy ended before it could be killed";
    ASSERT_TRUE(programs_replaced) << "the copy ended before it could be killed";
    ASSERT_TRUE(TerminateProcess(installer.get(), 9));
    WaitForSingleObject(installer.get(), INFINITE);
    ASSERT_TRUE(test::FolderExists(JoinPath(install, kRollbackFolder)));

    test::RunningProduct running;
    PROCESS_INFORMATION holder = {};
    if (row.programs_started_again) {
      ASSERT_TRUE(running.Start(install));
      // On Windows a running program's own files cannot be replaced; Wine
      // lets a running image be, so a program of the folder holds one of
      // them explicitly: the main program, moved aside by the killed run.
      const std::wstring holder_exe = install + L"\\HoldsItsFiles.exe";
      ASSERT_TRUE(CopyFileW(test::BinFile(L"installproc_hold.exe").c_str(), holder_exe.c_str(), FALSE));
      std::wstring holder_command = L"\"" + holder_exe + L"\"";
      STARTUPINFOW holder_startup = {};
      holder_startup.cb = sizeof(holder_startup);
      ASSERT_TRUE(CreateProcessW(holder_exe.c_str(), holder_command.data(), nullptr, nullptr, FALSE,
                                 0, nullptr, nullptr, &holder_startup, &holder));
      UniqueFile held(CreateFileW((install + L"\\VIRiziRozo.exe").c_str(), GENERIC_READ,
                                  FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
      ASSERT_TRUE(held.valid()) << GetLastError();
      HANDLE in_holder = nullptr;
      ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), held.get(), holder.hProcess, &in_holder, 0,
                                  FALSE, DUPLICATE_SAME_ACCESS));
    }
    UniqueHandle holder_process(holder.hProcess), holder_thread(holder.hThread);
    auto code = test::RunProgram(Installer(), L"/s", kRunLimitMs);
    if (holder_process) TerminateProcess(holder_process.get(), 0);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, static_cast<DWORD>(kResultOk));
    ExpectWholeProduct(install);
  }
}

// ---- what an earlier run, another program or a stranger left ---------------

std::string JournalOf(const std::vector<journal::Line>& lines) {
  std::string bytes = journal::EncodeVersionLine();
  for (const journal::Line& line : lines) bytes += journal::EncodeLine(line);
  return bytes;
}

bool WriteWhole(const std::wstring& path, const std::string& bytes) {
  UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  DWORD written = 0;
  return file && WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                           nullptr) && written == bytes.size();
}

std::string Bytes(const std::wstring& path) {
  std::string bytes;
  return test::ReadWholeFile(path, &bytes) ? bytes : std::string("(unreadable)");
}

// An update over an installed product finds a rollback folder it did not
// make this run. Each row plants one, runs the update and checks what it left
// (`check`): a journal it cannot read, does not know, or that leads through a
// link is never obeyed, nothing of it is deleted and nothing outside the
// product is touched; a file that cannot be put back is named. Each such run
// ends 120, and the run after it (the hold released) ends 0 with the whole
// product: no leftover fails every later run.
TEST_F(InstallerRollbackTest, AnEarlierRunsLeftoverIsUndoneOrKeptNeverFollowedBlindly) {
  using journal::Kind;
  const std::wstring parent = L"C:\\Leftover";
  const std::wstring install = parent + L"\\Vanta Security";
  const std::wstring rollback = install + L"\\" + kRollbackFolder;
  const std::wstring log = L"C:\\leftover-rows.log";
  InstallProduct(parent);
  const std::string installed_uninstall = Bytes(install + L"\\Uninstall.exe");
  char digits[9];
  snprintf(digits, sizeof(digits), "%08x", static_cast<unsigned>(journal::Crc32("Z\tUninstall.exe")));
  const std::string unknown_line = std::string("Z\tUninstall.exe\t") + digits + "\n";
  const std::string aside = JournalOf({{Kind::kFileAside, "1.old", "Uninstall.exe"}});

  struct Row {
    const char* why;
    // Plants the leftover; what it returns is held until the run is over.
    std::function<std::shared_ptr<void>()> plant;
    std::function<void()> check;
    const char* log_says;
  };
  auto plant_aside = [&](const std::string& journal_bytes) {
    EXPECT_TRUE(CreateDirectoryW(rollback.c_str(), nullptr));
    EXPECT_TRUE(WriteWhole(rollback + L"\\1.old", "earlier Uninstall.exe"));
    EXPECT_TRUE(WriteWhole(rollback + L"\\journal.log", journal_bytes));
  };
  auto hold = [](const std::wstring& path, DWORD share) {
    auto file = std::make_shared<UniqueFile>(
        CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_TRUE(file->valid());
    return std::shared_ptr<void>(file);
  };
  // The folder a refused leftover was set aside as, whole.
  auto kept = [&]() {
    std::wstring found;
    for (unsigned n = 1; n < 100; ++n) {
      const std::wstring name = install + FormatW(L"\\%s.kept-%u", kRollbackFolder, n);
      if (GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES) found = name;
    }
    return found;
  };
  Row rows[] = {
      {"a journal line of a kind this installer does not know",
       [&] {
         plant_aside(JournalOf({{Kind::kFileAside, "1.old", "Uninstall.exe"}}) + unknown_line);
         return std::shared_ptr<void>();
       },
       [&] {
         EXPECT_EQ(Bytes(kept() + L"\\1.old"), "earlier Uninstall.exe");
         EXPECT_EQ(Bytes(install + L"\\Uninstall.exe"), installed_uninstall);
       },
       "a kind this installer does not know"},
      {"a journal another program holds without sharing",
       [&] {
         plant_aside(aside);
         return hold(rollback + L"\\journal.log", 0);
       },
       [&] {
         EXPECT_EQ(Bytes(rollback + L"\\1.old"), "earlier Uninstall.exe");
         EXPECT_EQ(Bytes(rollback + L"\\journal.log"), aside);
         EXPECT_EQ(Bytes(install + L"\\Uninstall.exe"), installed_uninstall);
       },
       "cannot be read"},
      {"a file that cannot be put back",
       [&] {
         plant_aside(aside);
         return hold(install + L"\\Uninstall.exe", FILE_SHARE_READ);
       },
       [&] {
         EXPECT_EQ(Bytes(rollback + L"\\1.old"), "earlier Uninstall.exe");
         EXPECT_EQ(Bytes(rollback + L"\\journal.log"), aside);
       },
       "could not be put back: Uninstall.exe"},
  };
  for (Row& row : rows) {
    SCOPED_TRACE(row.why);
    DeleteFileW(log.c_str());
    std::shared_ptr<void> held = row.plant();
    auto code = test::RunProgram(Installer(), L"/s /log:\"" + log + L"\"", kRunLimitMs);
    held.reset();
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, static_cast<DWORD>(kResultRollbackUnfinished));
    row.check();
    const std::string said = Bytes(log);
    EXPECT_NE(said.find(row.log_says), std::string::npos) << said;

    code = test::RunProgram(Installer(), L"/s", kRunLimitMs);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, static_cast<DWORD>(kResultOk)) << "the run after it";
    ExpectWholeProduct(install);
  }
}

// Links a standard user planted before a fresh install (made by the test's
// prefix set-up: Unix links, which Wine shows as reparse points): the run
// ends with its refusal and nothing outside the product is moved, written or
// deleted. The install folder's guard, which runs first, refuses a link
// inside the folder (119); the journal's own checks behind it are shown by
// the transaction's tests.
TEST_F(InstallerRollbackTest, APlantedRollbackFolderOrJournalMovesNothingOutside) {
  using journal::Kind;
  const std::wstring victim = L"C:\\VictimOfTheRollback\\precious.txt";
  const std::wstring system_stand_in = L"C:\\SystemStandIn";
  const std::wstring log = L"C:\\planted-rows.log";
  const struct {
    const char* why;
    const wchar_t* parent;
    const char* log_says;
  } rows[] = {
      {"a link at the rollback folder", L"C:\\LinkedRollback", "~NorvaleRollback inside the install folder is a link"},
      {"a planted journal whose entries go through a link in the install folder",
       L"C:\\PlantedJournal", "sys inside the install folder is a link"},
  };
  ASSERT_EQ(Bytes(victim), "someone else's") << "made by the prefix set-up";
  const std::wstring planted = L"C:\\PlantedJournal\\Vanta Security\\~NorvaleRollback";
  ASSERT_TRUE(CreateDirectoryW(planted.c_str(), nullptr));
  ASSERT_TRUE(WriteWhole(planted + L"\\1.old", "a stranger's library"));
  ASSERT_TRUE(WriteWhole(planted + L"\\journal.log",
                         JournalOf({{Kind::kFileAdded, "sys\\victim.dll", ""},
                                    {Kind::kFileAside, "1.old", "sys\\planted.dll"}})));
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    const std::wstring parent = row.parent;
    // A link is never renamed or removed by the installer: the run after it
    // refuses it again.
    for (int run = 0; run < 2; ++run) {
      ForgetInstalledProduct();
      DeleteFileW(log.c_str());
      // Unquoted: a quoted folder that ends with \ would swallow the options after it.
      auto code = test::RunProgram(Installer(), L"/s:" + parent + L"\\ /log:\"" + log + L"\"",
                                   kRunLimitMs);
      ASSERT_TRUE(code.has_value());
      EXPECT_EQ(*code, static_cast<DWORD>(kResultUnsafeInstallFolder));
      const std::string said = Bytes(log);
      EXPECT_NE(said.find(row.log_says), std::string::npos) << said;
      EXPECT_EQ(Bytes(victim), "someone else's");
      EXPECT_EQ(Bytes(system_stand_in + L"\\victim.dll"), "the system's");
      EXPECT_EQ(GetFileAttributesW((system_stand_in + L"\\planted.dll").c_str()),
                INVALID_FILE_ATTRIBUTES);
    }
  }
}

}  // namespace
}  // namespace norvale
