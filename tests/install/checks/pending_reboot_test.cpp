// A sibling uninstall waiting for a reboot: what each kind of run does, with
// the real RunOnce key, a real relaunched program and the real skinned
// message box answered with the mouse; the restart is observed through its
// seam.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "common/reg_key.h"
#include "config/installer_config.h"
#include "install/checks/pending_reboot.h"
#include "productlib/trusted_files.h"
#include "som/gdiplus_runtime.h"
#include "support/box_answerer.h"
#include "support/message_box_reader.h"
#include "support/test_paths.h"
#include "ui/message_box.h"
#include "ui/window_install_host.h"

namespace norvale {
namespace {

const wchar_t kRunOnce[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce";

int g_restarts = 0;

bool RecordRestart() {
  ++g_restarts;
  return true;
}

// Every box of a check: what it showed, answered by a click on the shown
// button at `press` (left to right).
class Person {
 public:
  explicit Person(size_t press = 0)
      : answerer_([this, press](HWND box) {
          if (std::optional<test::ShownMessageBox> seen = test::ReadMessageBox(box))
            shown.push_back(*seen);
          if (!test::ClickMessageBoxButton(box, press)) test::CloseBox(box);
        }) {}

  std::vector<test::ShownMessageBox> shown;

 private:
  test::BoxAnswerer answerer_;
};

const std::vector<std::wstring> kOkCancel = {L"OK", L"Cancel"};
const std::vector<std::wstring> kOk = {L"OK"};

std::wstring Relauncher() { return test::BinFolder() + L"\\record_args.exe"; }
std::wstring RelaunchRecord() { return Relauncher() + L".args"; }

std::wstring ReadRecord() {
  // The relaunched program runs on its own; give it a moment to write.
  for (int i = 0; i < 100; ++i) {
    HANDLE f = CreateFileW(RelaunchRecord().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (f != INVALID_HANDLE_VALUE) {
      wchar_t buffer[512] = {};
      DWORD got = 0;
      ReadFile(f, buffer, sizeof(buffer) - sizeof(wchar_t), &got, nullptr);
      CloseHandle(f);
      if (got) return buffer;
    }
    Sleep(50);
  }
  return L"";
}

class PendingReboot : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Config().texts = {{L"title", L"Norvale Vanta Security"},
                      {L"IDOK", L"OK"},
                      {L"IDCANCEL", L"Cancel"},
                      {L"NEED_REBOOT", L"You must restart your system to complete the installation."},
                      {L"ERROR_CNINTERNETEXIST", L"Please uninstall Norvale Internet Security first!"},
                      {L"poplogo", L"10105"}};
    SetDefaultMessageBoxTexts();
    ASSERT_TRUE(StartGdiPlus());
  }
  static void TearDownTestSuite() { StopGdiPlus(); }
  void SetUp() override {
    g_restarts = 0;
    DeleteFileW(RelaunchRecord().c_str());
    SetPendingRebootActions({&RecordRestart});
  }
  void TearDown() override {
    RegKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, kRunOnce, KEY_ALL_ACCESS) == ERROR_SUCCESS) {
      key.DeleteValue(L"sdel");
      key.DeleteValue(L"Norvalevs");
    }
    SetPendingRebootActions({});
  }
  static void MarkSiblingUninstall() {
    RegKey key;
    ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, kRunOnce, KEY_ALL_ACCESS), ERROR_SUCCESS);
    key.WriteDword(L"sdel", 1);  // any type: presence decides
  }
  // The installer's own windows ask the person.
  CWindowInstallHost host;
};

TEST_F(PendingReboot, NothingPendingGoesOn) {
  Person person;
  int code = -1;
  EXPECT_TRUE(CheckPendingReboot(host, false, false, &code, L"C:\\Installer.exe"));
  EXPECT_TRUE(CheckPendingReboot(host, true, true, &code, L"C:\\Installer.exe"));
  Sleep(300);  // a box that should not show has time to
  EXPECT_TRUE(person.shown.empty());
  EXPECT_EQ(g_restarts, 0);
}

TEST_F(PendingReboot, NormalRunAsksAndRegistersThePostRun) {
  MarkSiblingUninstall();
  struct {
    const char* why;
    size_t press;  // the shown button, left to right; none such: the box is closed
    int restarts;
  } answers[] = {
      {"Cancel: no restart, no post run", 1, 0},
      {"closed without a button: as Cancel", 9, 0},
      {"OK: the post run is registered and the restart asked for", 0, 1},
  };
  for (const auto& answer : answers) {
    SCOPED_TRACE(answer.why);
    Person person(answer.press);
    int code = -1;
    EXPECT_FALSE(CheckPendingReboot(host, false, false, &code, L"C:\\Setup Files\\Installer.exe"));
    EXPECT_EQ(code, 505);
    ASSERT_EQ(person.shown.size(), 1u);
    EXPECT_EQ(person.shown[0].lines, std::vector<std::wstring>{Config().GetText(L"NEED_REBOOT")});
    EXPECT_EQ(person.shown[0].captions, kOkCancel);
    EXPECT_EQ(g_restarts, answer.restarts);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRunOnce, 0, KEY_READ, &key), ERROR_SUCCESS);
    const bool registered =
        RegQueryValueExW(key, L"Norvalevs", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(key);
    EXPECT_EQ(registered, answer.restarts == 1);
  }
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRunOnce, 0, KEY_READ, &key), ERROR_SUCCESS);
  wchar_t data[300] = {};
  DWORD type = 0, size = sizeof(data) - sizeof(wchar_t);
  LONG rc = RegQueryValueExW(key, L"Norvalevs", nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(key);
  ASSERT_EQ(rc, ERROR_SUCCESS);
  const std::wstring expected = L"\"C:\\Setup Files\\Installer.exe\" /post";
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(std::wstring(data), expected);
  // Written without a terminator; Wine's registry adds one to string values
  // (Windows keeps the size as written).
  EXPECT_TRUE(size == expected.size() * 2 || size == expected.size() * 2 + 2) << size;
}

TEST_F(PendingReboot, PostRunRelaunchesItselfWaiting) {
  // The installer starts its own file again only once the base library
  // vouches for it.
  SetProductFolder(test::BinFolder());
  ASSERT_TRUE(EnsureBaseLibrary());
  MarkSiblingUninstall();
  int code = -1;
  Person person;
  EXPECT_FALSE(CheckPendingReboot(host, true, false, &code, Relauncher()));
  EXPECT_EQ(code, 505);
  Sleep(300);
  EXPECT_TRUE(person.shown.empty()) << "a successful relaunch stops without a message";
  std::wstring line = ReadRecord();
  ASSERT_GE(line.size(), 11u);
  EXPECT_EQ(line.substr(line.size() - 11), L" /post:wait");
}

TEST_F(PendingReboot, PostRunThatCannotRelaunch) {
  int code = -1;
  Person person;
  // Nothing pending: the install goes on.
  EXPECT_TRUE(CheckPendingReboot(host, true, false, &code, L"C:\\missing\\Installer.exe"));
  // Pending: the record's message, and the run stops.
  MarkSiblingUninstall();
  EXPECT_FALSE(CheckPendingReboot(host, true, false, &code, L"C:\\missing\\Installer.exe"));
  EXPECT_EQ(code, 505);
  ASSERT_EQ(person.shown.size(), 1u);
  EXPECT_EQ(person.shown[0].lines,
            std::vector<std::wstring>{Config().GetText(L"ERROR_CNINTERNETEXIST")});
  EXPECT_EQ(person.shown[0].captions, kOk);
}

TEST_F(PendingReboot, WaitingRunDoesNotRelaunch) {
  MarkSiblingUninstall();
  int code = -1;
  Person person;
  EXPECT_FALSE(CheckPendingReboot(host, true, true, &code, Relauncher()));
  EXPECT_EQ(code, 505);
  ASSERT_EQ(person.shown.size(), 1u);
  EXPECT_EQ(person.shown[0].lines,
            std::vector<std::wstring>{Config().GetText(L"ERROR_CNINTERNETEXIST")});
  Sleep(300);
  EXPECT_EQ(GetFileAttributesW(RelaunchRecord().c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(g_restarts, 0);
}

}  // namespace
}  // namespace norvale
