// Defaults of the start-up seams.
#include "startup/startup_seams.h"

#include "install/install_proc.h"
#include "install/pre_install_checks.h"
#include "install/silent_sequence.h"

namespace norvale {
namespace {

// No-op defaults that match the seams' signatures; the window default reports exit code 0 without
// making a window.
void NoWindowModule(HINSTANCE) {}
void Nothing() {}
int NoMainWindow(HINSTANCE, int) { return 0; }

// Runs once, when g_seams is statically initialised, so every member is set before anything reads
// it; the last three point at the install code's own functions.
StartupSeams Defaults() {
  StartupSeams seams;
  seams.init_window_module = &NoWindowModule;
  seams.term_window_module = &Nothing;
  seams.prepare_interactive = &Nothing;
  seams.run_main_window = &NoMainWindow;
  seams.stop_interactive_install = &EndInstallProc;
  seams.run_silent_sequence = &RunSilentSequence;
  seams.release_self_protection = &ReleaseSelfProtection;
  return seams;
}

StartupSeams g_seams = Defaults();

template <typename T>
void Take(T& slot, T value) {
  // A null value is skipped, so a caller fills only the members it supplies: seams with just
  // run_main_window set replace that one and keep the other six.
  if (value) slot = value;
}

}  // namespace

void SetStartupSeams(const StartupSeams& seams) {
  Take(g_seams.init_window_module, seams.init_window_module);
  Take(g_seams.term_window_module, seams.term_window_module);
  Take(g_seams.prepare_interactive, seams.prepare_interactive);
  Take(g_seams.run_main_window, seams.run_main_window);
  Take(g_seams.stop_interactive_install, seams.stop_interactive_install);
  Take(g_seams.run_silent_sequence, seams.run_silent_sequence);
  Take(g_seams.release_self_protection, seams.release_self_protection);
}

// Returns the shared object itself, so a reference taken earlier also sees later SetStartupSeams
// changes.
const StartupSeams& CurrentStartupSeams() { return g_seams; }

}  // namespace norvale
