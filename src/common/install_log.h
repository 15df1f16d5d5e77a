// The install log an administrator asks for with /log:"<file>": one UTF-8
// line per event, "<ms since start> <process id>:<thread id> <step> <what>",
// written to the file as it happens so that a killed run leaves its log up
// to the kill. Off unless opened; every call is then a cheap no-op. It never
// holds what the reports hide: no machine identifier, no referral key, no
// report address.
#pragma once

#include <windows.h>

#include <string>

namespace norvale {

// Opens (or appends to: the elevated restart writes to the same file) the log.
// False when it cannot be opened; the install goes on without it.
bool OpenInstallLog(const std::wstring& path);
void CloseInstallLog();
bool InstallLogOpen();

// One event of `step` ("checks", "copy", ...).
void LogEvent(const char* step, const std::wstring& what);
// A Win32 failure: what failed, with the error's number and system text.
void LogWin32Failure(const char* step, const std::wstring& what, DWORD error);

}  // namespace norvale
