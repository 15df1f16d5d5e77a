// The self-protection driver's two questions, through its device.
#include "productlib/self_protection.h"

#include "common/unique_handle.h"
#include "productlib/product_abi.h"

namespace norvale {
namespace {

// Sends a process id and reads back a 32-bit answer; 0 when the call fails.
DWORD AskDriver(HANDLE device, DWORD code, DWORD pid) {
  DWORD answer = 0;
  DWORD returned = 0;
  if (!DeviceIoControl(device, code, &pid, sizeof(pid), &answer, sizeof(answer), &returned,
                       nullptr) ||
      returned < sizeof(answer)) {
    return 0;
  }
  return answer;
}

}  // namespace

DWORD QueryProcessTrust() {
  DWORD saved_error = GetLastError();
  UniqueFile device(CreateFileW(kSelfProtectionDevice, FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                nullptr));
  DWORD answer = device ? AskDriver(device.get(), kQueryProcessTrustCode, GetCurrentProcessId()) : 0;
  // A routine question must not disturb the caller's error value.
  SetLastError(saved_error);
  return answer;
}

DWORD QuerySelfProtection(DWORD pid) {
  if (pid <= 4) {
    SetLastError(kSelfProtectionSystemProcess);
    return 0;
  }
  UniqueFile device(CreateFileW(kSelfProtectionDevice, GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr));
  if (!device) {
    SetLastError(kSelfProtectionNoDriver);
    return 1;
  }
  DWORD answer = AskDriver(device.get(), kQuerySelfProtectionCode, pid);
  SetLastError(answer ? 0 : kSelfProtectionOff);
  return answer;
}

}  // namespace norvale
