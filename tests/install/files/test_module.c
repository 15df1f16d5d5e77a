/* A minimal library that the install tests load, so that the file they
   replace is mapped as an image the way a running product's library is. */
#include <windows.h>

__declspec(dllexport) int NorvaleTestModuleAnswer(void) { return 42; }
