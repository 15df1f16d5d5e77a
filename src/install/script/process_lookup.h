// Finds running processes by their executable name and ends them.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace norvale {

// Looks `name` up (ignoring case) among the executable names of a fresh
// process snapshot; on a match `pid` receives the process id.
bool IsProcessRunning(const std::wstring& name, DWORD& pid);

// The ids of every process whose executable name, trimmed of surrounding
// white space, equals `name` ignoring case, in snapshot order.
std::vector<DWORD> FindProcessIds(const std::wstring& name);
// The last of FindProcessIds, when there is one.
bool FindProcessId(const std::wstring& name, DWORD& pid);
// TerminateProcess with exit code 0.
bool KillProcess(DWORD pid);

// How long the engine waits for a killed program to disappear before it goes
// on without it.
constexpr DWORD kKilledProcessWaitLimitMs = 30000;
// Polls every `poll_ms` while a process of that name runs, at most `limit_ms`
// in all; true when none is left.
bool WaitWhileProcessRuns(const std::wstring& name, DWORD poll_ms, DWORD limit_ms);

}  // namespace norvale
