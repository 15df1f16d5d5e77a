// Enabling a privilege the process token holds but has not switched on.
#pragma once

namespace norvale {

// True only when the token has the privilege and it is now enabled
// (AdjustTokenPrivileges reports a missing one through the last error only).
bool EnablePrivilege(const wchar_t* name);

}  // namespace norvale
