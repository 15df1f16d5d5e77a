// Opens the tray service's pipe for the installer.
#include "trayipc/service_pipe.h"

namespace norvale {

HANDLE OpenServicePipe(const std::wstring& pipe_path) {
  constexpr DWORD kBusyWaitMs = 3000;
  for (int attempt = 0; attempt < 2; ++attempt) {
    HANDLE pipe = CreateFileW(pipe_path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION,
                              nullptr);
    if (pipe != INVALID_HANDLE_VALUE) return pipe;
    if (GetLastError() != ERROR_PIPE_BUSY || !WaitNamedPipeW(pipe_path.c_str(), kBusyWaitMs)) break;
  }
  return INVALID_HANDLE_VALUE;
}

}  // namespace norvale
