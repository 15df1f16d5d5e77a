/* Starts a program, waits for it and writes its full 32-bit exit code to a
 * file. Wine hands the shell only the low 8 bits of a Windows exit code (503
 * arrives as 247), so the scripts read the code this program wrote instead.
 *
 * Usage: exitcode.exe CODE-FILE PROGRAM [ARGUMENTS...]
 * The program's command line is this program's own from PROGRAM on, unchanged,
 * so the child parses exactly the arguments it was given. Exit code of this
 * program: 0 when the code was written, 1 when PROGRAM could not be started
 * or the file could not be written. */
#include <windows.h>
#include <stdio.h>

/* The command line after its first `count` arguments (quoting as the
 * C runtime reads it: quotes group, backslashes before a quote escape it). */
static wchar_t* SkipArguments(wchar_t* line, int count) {
  while (count-- > 0) {
    int quoted = 0;
    while (*line == L' ' || *line == L'\t') ++line;
    while (*line && (quoted || (*line != L' ' && *line != L'\t'))) {
      if (*line == L'\\') {
        wchar_t* run = line;
        while (*run == L'\\') ++run;
        /* An odd number of backslashes makes the quote after them literal. */
        line = *run == L'"' && (run - line) % 2 == 1 ? run + 1 : run;
        continue;
      }
      if (*line == L'"') quoted = !quoted;
      ++line;
    }
  }
  while (*line == L' ' || *line == L'\t') ++line;
  return line;
}

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    fputs("usage: exitcode.exe CODE-FILE PROGRAM [ARGUMENTS...]\n", stderr);
    return 1;
  }
  wchar_t* command = SkipArguments(GetCommandLineW(), 2);
  STARTUPINFOW startup = {sizeof(startup)};
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process;
  if (!CreateProcessW(NULL, command, NULL, NULL, TRUE, 0, NULL, NULL, &startup, &process)) {
    fwprintf(stderr, L"exitcode.exe: cannot start %ls (error %lu)\n", argv[2], GetLastError());
    return 1;
  }
  CloseHandle(process.hThread);
  DWORD code = 0;
  BOOL known = WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0 &&
               GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  if (!known) return 1;
  FILE* file = _wfopen(argv[1], L"w");
  if (file == NULL) return 1;
  int written = fprintf(file, "%lu\n", code) > 0;
  return fclose(file) == 0 && written ? 0 : 1;
}
