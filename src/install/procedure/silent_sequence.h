// The silent install from start to exit code, and the place where the
// pre-install checks plug in.
#pragma once

namespace norvale {

class IInstallHost;

struct SilentSeams {
  // The silent path's pre-install checks: 0 or the refusal's code.
  int (*pre_check)() = nullptr;
};
// Sets the seams; a null member keeps its default (the pre-install checks'
// SilentPreCheck).
void SetSilentSeams(const SilentSeams& seams);

// Runs the silent install with the configured install folder and returns the
// process exit code: 0, or the code of the first failure. The silent window
// and the finish step's questions come from `host`.
int RunSilentSequence(IInstallHost& host);

}  // namespace norvale
