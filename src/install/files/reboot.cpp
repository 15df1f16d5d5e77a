// Restarts Windows with the shutdown privilege of this process.
#include "install/files/reboot.h"

#include <windows.h>

#include "install/users/privileges.h"

namespace norvale {

bool RebootSystem() {
  if (!EnablePrivilege(L"SeShutdownPrivilege")) return false;
  return ExitWindowsEx(EWX_REBOOT, SHTDN_REASON_MINOR_INSTALLATION) != FALSE;
}

}  // namespace norvale
