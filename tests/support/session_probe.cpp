// Notification icon and end-of-session probes for tests.
#include "support/session_probe.h"

#include <shellapi.h>

#include <string>

#include "support/run_program.h"

namespace norvale::test {

bool TrayIconExists(HWND window, UINT id) {
  // NIM_MODIFY with uFlags left at zero changes nothing on the icon, so the call only tests
  // whether an icon with this window and id is registered.
  NOTIFYICONDATAW probe = {};
  probe.cbSize = sizeof(probe);
  probe.hWnd = window;
  probe.uID = id;
  return Shell_NotifyIconW(NIM_MODIFY, &probe) != FALSE;
}

std::optional<DWORD> EndSession() {
  wchar_t system[MAX_PATH];
  const UINT length = GetSystemDirectoryW(system, MAX_PATH);
  // A length of zero means the call failed, and one of MAX_PATH or more means the buffer was too
  // small, so the path would be cut short.
  if (length == 0 || length >= MAX_PATH) return std::nullopt;
  // The time limit of 60000 ms goes to RunProgram.
  return RunProgram(std::wstring(system, length) + L"\\wineboot.exe", L"--end-session", 60000);
}

}  // namespace norvale::test
