// Privileges of the process token.
#include "install/users/privileges.h"

#include <windows.h>

#include "common/unique_handle.h"

namespace norvale {

bool EnablePrivilege(const wchar_t* name) {
  // The token handle closes when token leaves scope, on every return.
  UniqueHandle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, token.put()))
    return false;
  TOKEN_PRIVILEGES privileges = {};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (!LookupPrivilegeValueW(nullptr, name, &privileges.Privileges[0].Luid)) return false;
  // The last error is cleared first because AdjustTokenPrivileges returns success even when the
  // privilege was not assigned, signalling that only as ERROR_NOT_ALL_ASSIGNED.
  SetLastError(ERROR_SUCCESS);
  AdjustTokenPrivileges(token.get(), FALSE, &privileges, 0, nullptr, nullptr);
  return GetLastError() == ERROR_SUCCESS;
}

}  // namespace norvale
