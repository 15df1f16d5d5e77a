// Process entry of Installer.exe.
#include <windows.h>

#include "common/result_codes.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR command_line, int show) {
  return norvale::kResultOk;
}
