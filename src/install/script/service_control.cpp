// Service removal for the maintenance script and the product registration.
#include "install/script/service_control.h"

#include <winsvc.h>

#include <cstdio>

#include "common/reg_key.h"
#include "common/unique_handle.h"

namespace norvale {
namespace {

constexpr DWORD kStopPollMs = 1000;
constexpr wchar_t kServicesKey[] = L"SYSTEM\\CurrentControlSet\\Services\\";

bool IsStopPending(SC_HANDLE service) {
  SERVICE_STATUS status = {};
  return QueryServiceStatus(service, &status) && status.dwCurrentState == SERVICE_STOP_PENDING;
}

// One second for the service to react, then one second at a time while it
// says it is stopping, within the overall limit.
void WaitWhileStopPending(SC_HANDLE service) {
  DWORD waited = 0;
  do {
    Sleep(kStopPollMs);
    waited += kStopPollMs;
  } while (waited < kServiceStopWaitLimitMs && IsStopPending(service));
}

}  // namespace

void StopAndDeleteService(const std::wstring& name, bool stop_first) {
  UniqueService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager) return;
  UniqueService service(
      OpenServiceW(manager.get(), name.c_str(), DELETE | SERVICE_STOP | SERVICE_QUERY_STATUS));
  if (!service) return;
  if (stop_first) {
    SERVICE_STATUS status = {};
    if (ControlService(service.get(), SERVICE_CONTROL_STOP, &status)) {
      std::wprintf(L"Stopping %ls.", name.c_str());
      std::fflush(stdout);
      WaitWhileStopPending(service.get());
    }
  }
  DeleteService(service.get());
}

bool MarkServiceForDeletion(const std::wstring& name) {
  RegKey key;
  if (name.empty() ||
      key.Open(HKEY_LOCAL_MACHINE, kServicesKey + name, KEY_QUERY_VALUE | KEY_SET_VALUE) !=
          ERROR_SUCCESS)
    return false;
  if (!key.ReadDword(L"Start")) return false;
  return key.WriteDword(L"Start", SERVICE_DISABLED) == ERROR_SUCCESS &&
         key.WriteDword(L"DeleteFlag", 1) == ERROR_SUCCESS;
}

}  // namespace norvale
