// Installer.exe's promise, end to end: exit 0 means the product is wholly
// installed; any failure of the copy leaves the machine as it was. The faults
// are real: D: is a file system that holds few files (setup script), filled
// by the test so that the copy runs out of room; a folder stands where the
// product has a file; the installer is killed in the middle of the copy.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlwapi.h>

#include <map>
#include <string>
#include <vector>

#include "common/reg_key.h"
#include "common/result_codes.h"
#include "common/unique_handle.h"
#include "common/wstr.h"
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

// The installer killed in the middle of an update's copy: the next run of the
// same installer finishes the update with 0 and leaves nothing aside.
TEST_F(InstallerRollbackTest, AKilledUpdateIsFinishedByTheNextRun) {
  const std::wstring parent = L"C:\\Killed";
  const std::wstring install = parent + L"\\Vanta Security";
  InstallProduct(parent);
  const std::wstring journal = install + L"\\" + kRollbackFolder + L"\\journal.log";

  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  std::wstring command = L"\"" + Installer() + L"\" /s";
  ASSERT_TRUE(CreateProcessW(Installer().c_str(), command.data(), nullptr, nullptr, FALSE, 0,
                             nullptr, nullptr, &startup, &process));
  UniqueHandle installer(process.hProcess), thread(process.hThread);
  // Killed once a good part of the files is aside or new.
  size_t lines = 0;
  for (DWORD waited = 0; waited < kRunLimitMs && lines < 100; waited += 20) {
    std::string bytes;
    if (test::ReadWholeFile(journal, &bytes)) lines = std::count(bytes.begin(), bytes.end(), '\n');
    if (WaitForSingleObject(installer.get(), 20) == WAIT_OBJECT_0) break;
  }
  ASSERT_GE(lines, 100u) << "the copy ended before it could be killed";
  ASSERT_TRUE(TerminateProcess(installer.get(), 9));
  WaitForSingleObject(installer.get(), INFINITE);
  ASSERT_TRUE(test::FolderExists(JoinPath(install, kRollbackFolder)));

  auto code = test::RunProgram(Installer(), L"/s", kRunLimitMs);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, static_cast<DWORD>(kResultOk));
  ExpectWholeProduct(install);
}

}  // namespace
}  // namespace norvale
