// What Installer.exe supplies itself so that it loads on Windows XP, whose
// kernel32 lacks some functions the toolchain's thread library imports.
#pragma once

#include <windows.h>

namespace norvale {

// GetTickCount64 where kernel32 has it; on Windows XP the 32-bit tick count
// extended by the number of wraps seen (called far more often than every
// 49.7 days by the thread library's timed waits).
ULONGLONG WINAPI TickCount64();

// The extended count after `previous` when the 32-bit count now reads `now`:
// a count lower than the last one read means it wrapped.
unsigned long long ExtendTickCount(unsigned long long previous, DWORD now);

}  // namespace norvale
