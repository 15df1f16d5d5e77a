// Process entry of Installer.exe.
#include <windows.h>

#include "startup/dpi_awareness.h"
#include "startup/startup_sequence.h"
#include "startup/system_imports.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR command_line, int show) {
  // Before anything loads a library by name.
  norvale::RestrictLibrarySearch();
  // Before the first window: the awareness is the process's for good, and a
  // window made before it would be stretched by the system.
  norvale::DeclareDpiAwareness(&norvale::LoadSystemLibrary, nullptr);
  return norvale::RunInstaller(instance, command_line, show);
}
