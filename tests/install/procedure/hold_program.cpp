// A program that stays running until it is ended (at most two minutes), so
// that a test can hold an image in use from the install folder.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  Sleep(120000);
  return 0;
}
