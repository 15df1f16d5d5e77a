// The end of every successful install: the protection proxy's "Install", the
// success report, the restart question when files wait for a restart, and
// the start of the installed product once its service is ready.
#pragma once

#include <windows.h>

#include <string>

namespace norvale {

class IInstallHost;

// The readiness wait before the product starts: `attempts` looks for the
// product's readiness mutex, `pause_ms` apart.
struct ReadinessWait {
  int attempts = 10;
  DWORD pause_ms = 1000;
};

// Runs the finish step for the configured install folder. `window` is the
// main window (null on the silent path); it is hidden at the end unless the
// user chose to restart now. The restart question goes through `host`.
void FinishInstall(HWND window, IInstallHost& host, const ReadinessWait& wait = ReadinessWait());

// Starts the product's main program from `install_folder` as the end of an
// install does (through the trust check).
void StartProduct(HWND window, const std::wstring& install_folder);
// After a rolled-back update: the earlier product's main program, ended for
// the copy, runs again.
void RestartEarlierProduct(const std::wstring& install_folder);

// True when the product's readiness mutex exists (or is there but not ours to
// open): the product may be started.
bool ProductReady();

}  // namespace norvale
