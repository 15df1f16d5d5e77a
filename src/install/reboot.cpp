// Restarts Windows with the shutdown privilege of this process.
#include "install/reboot.h"

#include <windows.h>

#include "common/unique_handle.h"

namespace norvale {

bool RebootSystem() {
  UniqueHandle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, token.put()))
    return false;
  TOKEN_PRIVILEGES privileges = {};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (!LookupPrivilegeValueW(nullptr, L"SeShutdownPrivilege", &privileges.Privileges[0].Luid))
    return false;
  SetLastError(ERROR_SUCCESS);
  AdjustTokenPrivileges(token.get(), FALSE, &privileges, 0, nullptr, nullptr);
  // AdjustTokenPrivileges succeeds even when the privilege was not assigned;
  // only the last error tells.
  if (GetLastError() != ERROR_SUCCESS) return false;
  return ExitWindowsEx(EWX_REBOOT, SHTDN_REASON_MINOR_INSTALLATION) != FALSE;
}

}  // namespace norvale
