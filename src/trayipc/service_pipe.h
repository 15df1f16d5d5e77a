// Opens the tray service's pipe for the installer. The service's name is
// predictable, so whoever creates it first gets the installer's connection:
// the pipe is opened at identification level, so such a squatter can learn
// who connected but never act as the elevated installer.
#pragma once

#include <windows.h>

#include <string>

namespace norvale {

// Overlapped handle on the pipe (as the library's pipe transport expects),
// or INVALID_HANDLE_VALUE. Waits up to 3 s once when every instance is busy.
HANDLE OpenServicePipe(const std::wstring& pipe_path);

}  // namespace norvale
