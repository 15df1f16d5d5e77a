// Restart of Windows at the end of a run that asked for it.
#pragma once

namespace norvale {

// Enables the shutdown privilege and restarts Windows (reason: installation).
// True only when the privilege was granted and the restart was accepted.
bool RebootSystem();

}  // namespace norvale
