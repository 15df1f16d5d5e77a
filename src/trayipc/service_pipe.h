// Opens the tray service's pipe for the installer. The service's name is
// predictable, so whoever creates it first gets the installer's connection:
// the pipe is opened at identification level, so such a squatter can learn
// who connected but never act as the elevated installer, and before anything
// is sent the pipe's server process must be the tray service's own.
#pragma once

#include <windows.h>

#include <string>

namespace norvale {

// The tray service's name in the service manager.
constexpr wchar_t kTrayServiceName[] = L"VXTraySvc";

// Overlapped handle on the pipe (as the library's pipe transport expects),
// or INVALID_HANDLE_VALUE. Waits up to `busy_wait_ms` (at most 3 s) once when
// every instance is busy.
HANDLE OpenServicePipe(const std::wstring& pipe_path, DWORD busy_wait_ms = 3000);

enum class PipeServerCheck {
  kTrayService,   // the server process is the running tray service
  kStranger,      // another process serves the pipe, or the service is not running
  kUnknowable,    // this Windows cannot name a pipe's server (XP)
};

// Whether the process serving `pipe` is the running "VXTraySvc" service
// (GetNamedPipeServerProcessId against QueryServiceStatusEx).
PipeServerCheck CheckPipeServer(HANDLE pipe);

// The process id of the running tray service, or 0.
DWORD TrayServiceProcessId();

}  // namespace norvale
