// Questions to the product's self-protection driver.
#pragma once

#include <windows.h>

namespace norvale {

// Last-error values of QuerySelfProtection.
constexpr DWORD kSelfProtectionSystemProcess = 0x8000F004;  // pid 4 or below
constexpr DWORD kSelfProtectionNoDriver = 0x8000F005;       // device cannot be opened
constexpr DWORD kSelfProtectionOff = 0x8000F006;            // the driver answered 0

// The driver's verdict on this process: nonzero when it vouches for it; 0
// when the device is missing or the call fails.
DWORD QueryProcessTrust();

// Whether self-protection guards the process `pid`. Without a driver the
// answer is 1 (assume it does); see the last-error values above.
DWORD QuerySelfProtection(DWORD pid);

}  // namespace norvale
