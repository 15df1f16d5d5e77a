// A sibling product's uninstall that waits for a restart: the install must not
// run before that restart.
#pragma once

#include <string>

namespace norvale {

class IInstallHost;

// The restart the pending-reboot check asks for; the default is the real
// one. Tests observe the request here instead of restarting the machine.
struct PendingRebootActions {
  // Restarts Windows; true when the restart was started.
  bool (*restart)() = nullptr;
};
void SetPendingRebootActions(const PendingRebootActions& actions);

// Returns true when the install may go on; otherwise *exit_code is the code
// the run ends with. The notice and the restart question go to the person
// through `host`. `self_path` is the program started again after a reboot
// (the running program when empty).
bool CheckPendingReboot(IInstallHost& host, bool post, bool post_wait, int* exit_code,
                        const std::wstring& self_path = std::wstring());

}  // namespace norvale
