// Process entry of Installer.exe.
#include <windows.h>

#include "startup/startup_sequence.h"
#include "startup/system_imports.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR command_line, int show) {
  // Before anything loads a library by name.
  norvale::RestrictLibrarySearch();
  return norvale::RunInstaller(instance, command_line, show);
}
