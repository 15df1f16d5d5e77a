// Finds a running process by its executable name.
#pragma once

#include <windows.h>

#include <string>

namespace norvale {

// Looks `name` up (ignoring case) among the executable names of a fresh
// process snapshot; on a match `pid` receives the process id.
bool IsProcessRunning(const std::wstring& name, DWORD& pid);

}  // namespace norvale
