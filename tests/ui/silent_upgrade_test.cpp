// Installer.exe's silent upgrade on a real display, watched from outside like
// the user's session sees it: the tray icon appears, Wine's end-of-session tool
// is refused while the upgrade runs and accepted once the installer is gone,
// and the icon goes with the installer.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <optional>
#include <string>

#include "common/reg_key.h"
#include "common/result_codes.h"
#include "common/unique_handle.h"
#include "support/session_probe.h"
#include "support/run_program.h"
#include "support/test_paths.h"
#include "ui/silent_msg_handler.h"

namespace norvale {
namespace {

constexpr DWORD kRunLimitMs = 180000;

bool TrayIconExists(HWND window) { return test::TrayIconExists(window, kTrayIconId); }
using test::EndSession;

struct WindowSearch {
  DWORD pid;
  HWND found;
};

BOOL CALLBACK MatchProcess(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<WindowSearch*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t kind[32] = {};
  GetClassNameW(window, kind, 32);
  if (owner != search->pid || _wcsicmp(kind, L"Static") != 0) return TRUE;
  search->found = window;
  return FALSE;
}

// The hidden top-level "Static" window of a process.
HWND TopLevelWindowOf(DWORD pid) {
  WindowSearch search{pid, nullptr};
  EnumWindows(&MatchProcess, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

TEST(SilentUpgradeTest, TrayIconAndSessionEndFollowTheUpgrade) {
  // A first silent install, and the App Paths entry an installed product
  // leaves, make the second run an upgrade.
  auto first = test::RunInstaller(L"/s:\"C:\\Apps\\\"", kRunLimitMs);
  ASSERT_EQ(first, std::optional<DWORD>(kResultOk));
  RegKey app_paths;
  ASSERT_EQ(app_paths.Create(HKEY_LOCAL_MACHINE,
                             L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\VIRiziRozo.exe",
                             KEY_WRITE),
            ERROR_SUCCESS);
  ASSERT_EQ(app_paths.WriteString(L"Path", L"C:\\Apps\\Vanta Security"), ERROR_SUCCESS);
  app_paths.Close();

  const std::wstring installer = test::BinFile(L"Installer.exe");
  std::wstring command = L"\"" + installer + L"\" /s";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION started = {};
  ASSERT_TRUE(CreateProcessW(installer.c_str(), command.data(), nullptr, nullptr, FALSE, 0,
                             nullptr, nullptr, &startup, &started));
  UniqueHandle process(started.hProcess);
  UniqueHandle thread(started.hThread);

  // The icon shows up while the upgrade runs.
  HWND window = nullptr;
  BOOL icon = FALSE;
  for (DWORD waited = 0; waited < 60000 && !icon; waited += 50) {
    if (WaitForSingleObject(process.get(), 50) != WAIT_TIMEOUT) break;
    if (window == nullptr) window = TopLevelWindowOf(started.dwProcessId);
    if (window != nullptr) icon = TrayIconExists(window);
  }
  ASSERT_NE(window, nullptr) << "no window of the installer";
  EXPECT_EQ(icon, TRUE) << "no tray icon during the upgrade";
  wchar_t title[64] = {};
  GetWindowTextW(window, title, 64);
  EXPECT_STREQ(title, L"Norvale Vanta Security");

  // The session's end is refused and the installer runs on.
  EXPECT_EQ(EndSession(), std::optional<DWORD>(1));
  EXPECT_EQ(WaitForSingleObject(process.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT))
      << "the upgrade did not outlast the refused session end";

  ASSERT_EQ(WaitForSingleObject(process.get(), kRunLimitMs), WAIT_OBJECT_0);
  DWORD code = 1;
  GetExitCodeProcess(process.get(), &code);
  EXPECT_EQ(code, static_cast<DWORD>(kResultOk));
  EXPECT_FALSE(TrayIconExists(window)) << "the icon outlived the installer";
  EXPECT_EQ(EndSession(), std::optional<DWORD>(0));
}

}  // namespace
}  // namespace norvale
