// Process entry of Installer.exe.
#include <windows.h>

#include "startup/startup_sequence.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR command_line, int show) {
  return norvale::RunInstaller(instance, command_line, show);
}
