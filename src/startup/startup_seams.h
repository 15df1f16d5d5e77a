// The places where later parts of the installer plug into start-up and the
// end of the run. Each member has a default that keeps a run complete and
// honest without that part: no window, no report, no server.
#pragma once

#include <windows.h>

#include <string>

#include "common/product_info.h"

namespace norvale {

struct StartupSeams {
  // Window module (message-loop registry, ActiveX host classes) and its end.
  // Filled by the window framework; default: nothing to set up.
  void (*init_window_module)(HINSTANCE instance) = nullptr;
  void (*term_window_module)() = nullptr;

  // The toolkit font face and the message box texts before the main window.
  // Filled by the toolkit and message box work; default: nothing to set.
  void (*prepare_interactive)() = nullptr;
  // Creates the main window, runs the message loop and returns its exit value
  // (0, or 333 when the install procedure could not be made). Filled by the
  // main window work; default: no window, 0.
  int (*run_main_window)(HINSTANCE instance, int show) = nullptr;
  // Stops the interactive install worker and removes its work folder. Filled
  // with the main window; default: there is no worker.
  void (*stop_interactive_install)() = nullptr;

  // The silent install; its code is the exit code. Default: nothing to install, 0.
  int (*run_silent_sequence)() = nullptr;
  // Releases the installed product's self-protection for the install folder
  // (update mode of the silent path). Default: the pre-install checks' release.
  bool (*release_self_protection)(const std::wstring& install_folder) = nullptr;
};

// Sets the seams; a null member keeps its default.
void SetStartupSeams(const StartupSeams& seams);
// The seams in force, every member set.
const StartupSeams& CurrentStartupSeams();

}  // namespace norvale
