// Waiting for the programs a call started to end, so that a test reads what
// they recorded once, right after they are gone, instead of after a guessed pause.
#pragma once

#include <windows.h>

namespace norvale::test {

// Waits until every process now running from an executable named `exe_name`
// (ignoring case) has ended, at most `limit_ms`; true when none is left. A
// program started by a call that has returned is either among them or has
// already ended, so what it records is complete once this returns true.
bool WaitForProgramsToEnd(const wchar_t* exe_name, DWORD limit_ms);

}  // namespace norvale::test
