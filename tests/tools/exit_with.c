/* Prints its arguments one a line in brackets and ends with the exit code
 * given as its first argument (decimal, up to 32 bits). */
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

int wmain(int argc, wchar_t** argv) {
  for (int i = 1; i < argc; ++i) wprintf(L"[%ls]\n", argv[i]);
  fflush(stdout);
  return argc > 1 ? (int)wcstoul(argv[1], NULL, 10) : 0;
}
