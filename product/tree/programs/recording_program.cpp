// A product program whose only duty here is to be present and started: it
// records its command line and ends with success. STANDIN_PROGRAM names it.
#include <windows.h>

#include "standin_program.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  norvale::standin::RecordProgramStart(STANDIN_PROGRAM);
  return 0;
}
