// A sibling uninstall waiting for a reboot: what each kind of run does, with
// the real RunOnce key and a real relaunched program; the message box and the
// restart are observed through their seams.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "common/reg_key.h"
#include "install/pre_install_checks.h"
#include "support/test_paths.h"

namespace norvale {
namespace {

const wchar_t kRunOnce[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce";

std::vector<std::pair<std::wstring, UINT>> g_messages;
int g_answer = IDOK;
int g_restarts = 0;

int RecordMessage(const std::wstring& key, UINT buttons) {
  g_messages.emplace_back(key, buttons);
  return g_answer;
}
bool RecordRestart() {
  ++g_restarts;
  return true;
}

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
  void SetUp() override {
    g_messages.clear();
    g_answer = IDOK;
    g_restarts = 0;
    DeleteFileW(RelaunchRecord().c_str());
    SetPendingRebootActions({&RecordMessage, &RecordRestart});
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
};

TEST_F(PendingReboot, NothingPendingGoesOn) {
  int code = -1;
  EXPECT_TRUE(CheckPendingReboot(false, false, &code, L"C:\\Installer.exe"));
  EXPECT_TRUE(CheckPendingReboot(true, true, &code, L"C:\\Installer.exe"));
  EXPECT_TRUE(g_messages.empty());
  EXPECT_EQ(g_restarts, 0);
}

TEST_F(PendingReboot, NormalRunAsksAndRegistersThePostRun) {
  MarkSiblingUninstall();
  for (int answer : {IDCANCEL, IDOK}) {
    g_answer = answer;
    g_messages.clear();
    int code = -1;
    EXPECT_FALSE(CheckPendingReboot(false, false, &code, L"C:\\Setup Files\\Installer.exe"));
    EXPECT_EQ(code, 505);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0].first, L"NEED_REBOOT");
    EXPECT_EQ(g_messages[0].second, static_cast<UINT>(MB_OKCANCEL));
  }
  // Only the OK answer registered the run and asked for the restart.
  EXPECT_EQ(g_restarts, 1);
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
  MarkSiblingUninstall();
  int code = -1;
  EXPECT_FALSE(CheckPendingReboot(true, false, &code, Relauncher()));
  EXPECT_EQ(code, 505);
  EXPECT_TRUE(g_messages.empty()) << "a successful relaunch stops without a message";
  std::wstring line = ReadRecord();
  ASSERT_GE(line.size(), 11u);
  EXPECT_EQ(line.substr(line.size() - 11), L" /post:wait");
}

TEST_F(PendingReboot, PostRunThatCannotRelaunch) {
  int code = -1;
  // Nothing pending: the install goes on.
  EXPECT_TRUE(CheckPendingReboot(true, false, &code, L"C:\\missing\\Installer.exe"));
  // Pending: the record's message, and the run stops.
  MarkSiblingUninstall();
  EXPECT_FALSE(CheckPendingReboot(true, false, &code, L"C:\\missing\\Installer.exe"));
  EXPECT_EQ(code, 505);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0].first, L"ERROR_CNINTERNETEXIST");
  EXPECT_EQ(g_messages[0].second, static_cast<UINT>(MB_OK));
}

TEST_F(PendingReboot, WaitingRunDoesNotRelaunch) {
  MarkSiblingUninstall();
  int code = -1;
  EXPECT_FALSE(CheckPendingReboot(true, true, &code, Relauncher()));
  EXPECT_EQ(code, 505);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0].first, L"ERROR_CNINTERNETEXIST");
  Sleep(300);
  EXPECT_EQ(GetFileAttributesW(RelaunchRecord().c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(g_restarts, 0);
}

}  // namespace
}  // namespace norvale
