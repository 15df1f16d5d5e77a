// Names of the two pipes of the tray interface. Both are derived from the
// serial number of the Windows volume, so the product's service and every
// client on one machine agree without talking first.
#pragma once

#include <windows.h>

#include <string>

namespace norvale {

// The serial used when the Windows folder or its volume cannot be read.
constexpr DWORD kFallbackVolumeSerial = 0x1234ABCD;

// Serial of the volume holding the Windows folder, or the fallback (printing
// "dwLastErr=%d" when the volume query fails).
DWORD WindowsVolumeSerial();

// The service's pipe name (without the "\\.\pipe\" prefix) for a serial.
std::wstring ServicePipeNameFor(DWORD serial);
// The installer's own callback pipe path ("\\.\pipe\..." ) for a process id and serial.
std::wstring ClientPipeNameFor(DWORD process_id, DWORD serial);

// The same for this machine and this process.
std::wstring ServicePipeName();
std::wstring ClientPipeName();

}  // namespace norvale
