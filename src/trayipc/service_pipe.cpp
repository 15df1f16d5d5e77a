// Opens the tray service's pipe for the installer and checks who serves it.
#include "trayipc/service_pipe.h"

#include "common/unique_handle.h"

namespace norvale {
namespace {

// Cap on the busy wait, however large a value the caller passes.
constexpr DWORD kMaxBusyWaitMs = 3000;

using ServerProcessIdFn = BOOL(WINAPI*)(HANDLE, PULONG);

// Vista and later; resolved at run time so that XP can still load the program.
ServerProcessIdFn ServerProcessIdEntry() {
  // kernel32 is always loaded; GetModuleHandleW takes no reference, so there is nothing to free.
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  return kernel ? reinterpret_cast<ServerProcessIdFn>(reinterpret_cast<void*>(
                      GetProcAddress(kernel, "GetNamedPipeServerProcessId")))
                : nullptr;
}

}  // namespace

HANDLE OpenServicePipe(const std::wstring& pipe_path, DWORD busy_wait_ms) {
  if (busy_wait_ms > kMaxBusyWaitMs) busy_wait_ms = kMaxBusyWaitMs;
  // The second attempt follows a successful WaitNamedPipeW: another client may take the freed
  // instance first, and then the loop ends with no handle.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Share mode 0. SECURITY_IDENTIFICATION lets the server only identify this process, not
    // impersonate it; the overlapped flag is what TimedPipe needs.
    HANDLE pipe = CreateFileW(pipe_path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION,
                              nullptr);
    if (pipe != INVALID_HANDLE_VALUE) return pipe;
    // Gives up at once when waiting is off, when the error is not ERROR_PIPE_BUSY, or when the
    // wait fails or times out.
    if (busy_wait_ms == 0 || GetLastError() != ERROR_PIPE_BUSY ||
        !WaitNamedPipeW(pipe_path.c_str(), busy_wait_ms))
      break;
  }
  return INVALID_HANDLE_VALUE;
}

DWORD TrayServiceProcessId() {
  UniqueService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager) return 0;
  UniqueService service(OpenServiceW(manager.get(), kTrayServiceName, SERVICE_QUERY_STATUS));
  if (!service) return 0;
  SERVICE_STATUS_PROCESS status = {};
  DWORD needed = 0;
  if (!QueryServiceStatusEx(service.get(), SC_STATUS_PROCESS_INFO,
                            reinterpret_cast<BYTE*>(&status), sizeof(status), &needed))
    return 0;
  // A service that is stopped or still starting gives 0, which CheckPipeServer counts as a
  // stranger.
  return status.dwCurrentState == SERVICE_RUNNING ? status.dwProcessId : 0;
}

PipeServerCheck CheckPipeServer(HANDLE pipe) {
  ServerProcessIdFn server_process_id = ServerProcessIdEntry();
  if (!server_process_id) return PipeServerCheck::kUnknowable;
  ULONG server = 0;
  if (!server_process_id(pipe, &server) || server == 0) return PipeServerCheck::kStranger;
  DWORD service = TrayServiceProcessId();
  // service != 0 keeps a failed query (0) from matching anything.
  return service != 0 && service == server ? PipeServerCheck::kTrayService
                                           : PipeServerCheck::kStranger;
}

}  // namespace norvale
