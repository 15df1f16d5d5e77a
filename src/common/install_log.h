// The install log an administrator asks for with /log:"<file>": one UTF-8
// line per event, "<ms since start> <process id>:<thread id> <step> <what>",
// handed at once to a writer thread, so that a killed run leaves its log up
// to the kill and a file that stalls never holds up the run. Off unless
// opened; every call is then a cheap no-op. It never holds what the reports
// hide: no machine identifier, no referral key, no report address.
#pragma once

#include <windows.h>

#include <string>

#include "common/unique_handle.h"

namespace norvale {

// Opens (or appends to: the elevated restart writes to the same file) the log.
// False when it cannot be opened or is refused (see common/log_file.h); the
// install goes on without it, and the refusal is reported to the event log.
bool OpenInstallLog(const std::wstring& path);
// The log on a file already opened and judged; false when a log is already
// open or the writer cannot start.
bool StartInstallLog(UniqueFile file);
// Writes what is queued and closes the log, waiting at most `limit_ms` for
// the file; lines logged afterwards are not written. Last thing of a run.
void FinishInstallLog(DWORD limit_ms);
bool InstallLogOpen();

// One event of `step` ("checks", "copy", ...).
void LogEvent(const char* step, const std::wstring& what);
// A Win32 failure: what failed, with the error's number and system text.
void LogWin32Failure(const char* step, const std::wstring& what, DWORD error);

}  // namespace norvale
