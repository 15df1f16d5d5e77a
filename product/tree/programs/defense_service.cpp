// The active-defense service program "safemon\RIDezidaVuzizir.exe".
// "/install" registers it as the demand-start service "RIDezidaVuzizir"
// (or points an existing registration at this file), "/uninstall" stops and
// removes the service; started by the service manager it runs until it is
// told to stop. Every start and every service event is recorded.
#include <windows.h>

#include <string>
#include <vector>

#include "common/unique_handle.h"
#include "standin_program.h"
#include "standin_service.h"
#include "standin_record.h"
#include "standin_exports.h"

namespace {

using norvale::UniqueHandle;
using norvale::standin::Arg;
using norvale::standin::RecordCall;

constexpr wchar_t kProgram[] = L"RIDezidaVuzizir.exe";
wchar_t kServiceName[] = L"RIDezidaVuzizir";
constexpr wchar_t kDisplayName[] = L"Norvale Vanta Security Active Defense";

SERVICE_STATUS_HANDLE g_status_handle = nullptr;
HANDLE g_stop_event = nullptr;  // owned by ServiceMain for the service's lifetime

void ReportState(DWORD state) {
  SERVICE_STATUS status = {};
  status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  status.dwCurrentState = state;
  status.dwControlsAccepted =
      state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
  status.dwWaitHint = state == SERVICE_RUNNING || state == SERVICE_STOPPED ? 0 : 3000;
  SetServiceStatus(g_status_handle, &status);
}

DWORD WINAPI ControlHandler(DWORD control, DWORD, void*, void*) {
  switch (control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
      RecordCall(kProgram, L"stop", {Arg(static_cast<long long>(control))});
      ReportState(SERVICE_STOP_PENDING);
      SetEvent(g_stop_event);
      return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
      return NO_ERROR;
    default:
      return ERROR_CALL_NOT_IMPLEMENTED;
  }
}

void WINAPI ServiceMain(DWORD argc, LPWSTR* argv) {
  std::wstring arguments;
  for (DWORD i = 1; i < argc; ++i) arguments += (i > 1 ? L"\t" : L"") + std::wstring(argv[i]);
  RecordCall(kProgram, L"ServiceMain", {arguments});
  g_status_handle = RegisterServiceCtrlHandlerExW(kServiceName, ControlHandler, nullptr);
  if (!g_status_handle) return;
  UniqueHandle stop(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!stop) {
    ReportState(SERVICE_STOPPED);
    return;
  }
  g_stop_event = stop.get();
  ReportState(SERVICE_RUNNING);
  WaitForSingleObject(stop.get(), INFINITE);
  ReportState(SERVICE_STOPPED);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  norvale::standin::RecordProgramStart(kProgram);
  std::vector<std::wstring> arguments = norvale::standin::ProgramArguments();
  if (!arguments.empty() && lstrcmpiW(arguments[0].c_str(), L"/install") == 0) {
    return static_cast<int>(
        norvale::standin::RegisterServiceProgram(kServiceName, kDisplayName, SERVICE_WIN32_OWN_PROCESS));
  }
  if (!arguments.empty() && lstrcmpiW(arguments[0].c_str(), L"/uninstall") == 0) {
    return static_cast<int>(norvale::standin::UnregisterServiceProgram(kServiceName));
  }
  SERVICE_TABLE_ENTRYW table[] = {{kServiceName, ServiceMain}, {nullptr, nullptr}};
  if (StartServiceCtrlDispatcherW(table)) return 0;
  // Started by hand rather than by the service manager: nothing more to do.
  return GetLastError() == ERROR_FAILED_SERVICE_CONTROLLER_CONNECT ? 0 : 1;
}
