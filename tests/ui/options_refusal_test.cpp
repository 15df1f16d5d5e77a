// The options panel refuses folders the product cannot live in: pressing
// install with such a folder shows the refusal and installs nothing. The
// default folder is steered onto the test's drives through the system's
// Program Files setting, the way another system layout would put it there.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "common/folders.h"
#include "common/reg_key.h"
#include "common/result_codes.h"
#include "support/test_paths.h"
#include "ui/window_driver.h"

namespace norvale {
namespace {

using test::ClickClient;
using test::WaitUntil;

const wchar_t kMainClass[] = L"VXNorvaleInstallerClass";
const wchar_t kOptionsClass[] = L"VXNorvaleInstallerOptionsClass";
const wchar_t kCurrentVersion[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
constexpr POINT kInstallButton = {276, 328};
constexpr POINT kCloseButton = {531, 21};

// Points the system's Program Files folders somewhere else for one row.
class ProgramFilesAt {
 public:
  explicit ProgramFilesAt(const std::wstring& folder) {
    key_.Open(HKEY_LOCAL_MACHINE, kCurrentVersion, KEY_QUERY_VALUE | KEY_SET_VALUE);
    for (const wchar_t* name : kNames) {
      saved_[Index(name)] = key_.ReadString(name).value_or(L"");
      key_.WriteString(name, folder);
    }
  }
  ~ProgramFilesAt() {
    for (const wchar_t* name : kNames) key_.WriteString(name, saved_[Index(name)]);
  }

 private:
  static constexpr const wchar_t* kNames[2] = {L"ProgramFilesDir", L"ProgramFilesDir (x86)"};
  static int Index(const wchar_t* name) { return name == kNames[0] ? 0 : 1; }
  RegKey key_;
  std::wstring saved_[2];
};

using test::VisibleWindowOf;

TEST(OptionsRefusalTest, FoldersTheProductCannotLiveInAreRefusedAndNothingIsInstalled) {
  // drives-setup.sh made S: a hard disk with less than 300,000,000 bytes free
  // and R: a removable drive; C:\Blocked\Norvale is a file where the install
  // folder's parent would go.
  ASSERT_TRUE(CreateDirectoryW(L"C:\\Blocked", nullptr));
  HANDLE blocker = CreateFileW(L"C:\\Blocked\\Norvale", GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(blocker, INVALID_HANDLE_VALUE);
  CloseHandle(blocker);
  struct Row {
    const wchar_t* program_files;
    bool options_unfold;  // a drive refusal unfolds the panel to choose another
    const char* why;
  } rows[] = {
      {L"S:\\Programs", true, "too little free space"},
      {L"R:\\Programs", true, "a removable drive"},
      {L"C:\\Blocked", false, "a folder that cannot be made"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    // The system names only a Program Files folder that exists.
    CreateDirectoryW(row.program_files, nullptr);
    ProgramFilesAt moved(row.program_files);
    ASSERT_EQ(_wcsicmp(DefaultInstallFolder().c_str(),
                       (std::wstring(row.program_files) + L"\\Norvale\\Vanta Security").c_str()),
              0)
        << "the system did not take the Program Files setting";

    test::StartedProgram program = test::StartProgram(test::BinFile(L"Installer.exe"), L"");
    ASSERT_TRUE(program.process);
    HWND main = test::WaitForVisibleWindow(program, kMainClass, 90000);
    ASSERT_NE(main, nullptr);
    Sleep(700);
    ClickClient(main, kInstallButton.x, kInstallButton.y);
    HWND box = nullptr;
    EXPECT_TRUE(
        WaitUntil([&] { return (box = VisibleWindowOf(program.pid, L"#32770")) != nullptr; },
                  10000))
        << "no refusal shown";
    if (box) PostMessageW(box, WM_CLOSE, 0, 0);
    if (row.options_unfold) {
      EXPECT_TRUE(
          WaitUntil([&] { return VisibleWindowOf(program.pid, kOptionsClass) != nullptr; },
                    5000))
          << "the options panel did not unfold";
    } else {
      Sleep(1000);
      EXPECT_EQ(VisibleWindowOf(program.pid, kOptionsClass), nullptr);
    }
    RECT client = {};
    GetClientRect(main, &client);
    EXPECT_EQ(client.bottom, 434) << "the install started";

    ClickClient(main, kCloseButton.x, kCloseButton.y);
    EXPECT_EQ(test::WaitForExit(program.process.get(), 60000), std::optional<DWORD>(kResultOk));
    EXPECT_FALSE(IsDirectory(std::wstring(row.program_files) + L"\\Norvale\\Vanta Security"));
  }
}

}  // namespace
}  // namespace norvale
