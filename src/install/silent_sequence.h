// The silent install from start to exit code, and the places where the
// pre-install checks and the finish step plug in.
#pragma once

namespace norvale {

struct SilentSeams {
  // The silent path's pre-install checks: 0 or the refusal's code.
  int (*pre_check)() = nullptr;
  // The finish step after a successful silent install (start the product,
  // reboot handling) without a window.
  void (*finish)() = nullptr;
};
// Sets the seams; a null member keeps its default (the pre-install checks'
// SilentPreCheck; no finish work).
void SetSilentSeams(const SilentSeams& seams);

// Runs the silent install with the configured install folder and returns the
// process exit code: 0, or the code of the first failure.
int RunSilentSequence();

}  // namespace norvale
