// Pipe names of the tray interface: the service's name depends only on the
// volume serial, the installer's also on its process id.
#include <gtest/gtest.h>

#include <windows.h>

#include <cwchar>
#include <string>

#include "trayipc/pipe_names.h"

namespace norvale {
namespace {

struct NameCase {
  DWORD serial;
  DWORD process_id;
  const wchar_t* service;
  const wchar_t* client;
};

const NameCase kNames[] = {
    // Serial 0: the offsets show through unchanged.
    {0, 0x1234, L"{7C974D8C-82EF-4BCF-1BC1-CD27BE766792}_",
     L"\\\\.\\pipe\\{00001234-82EF-4BCF-1BC1-CD27BE766792}_"},
    // Every group wraps: sums and differences are modulo 2^32 and 2^16.
    {0xFFFFFFFF, 8, L"{7C974D8B-82EE-4BCE-1BC1-CD26BE766791}_",
     L"\\\\.\\pipe\\{00000008-82EF-4BCF-1BC1-CD26BE766791}_"},
    // The fallback serial used when the Windows volume cannot be read.
    {kFallbackVolumeSerial, 0xFFFFFFFF, L"{8ECBF959-2EBC-5E03-2DF6-78F4D0AB135F}_",
     L"\\\\.\\pipe\\{FFFFFFFF-82EF-4BCF-2DF6-78F4D0AB135F}_"},
};

TEST(PipeNames, FollowTheSerialAndTheProcessId) {
  for (const NameCase& c : kNames) {
    SCOPED_TRACE(c.serial);
    EXPECT_EQ(c.service, ServicePipeNameFor(c.serial));
    EXPECT_EQ(c.client, ClientPipeNameFor(c.process_id, c.serial));
  }
}

// serial-setup.sh gave this prefix's drive C: the serial 5EAD-0C17; the
// names below were worked out by hand from it, so a serial that is misread
// (or stuck at the fallback) fails here rather than agreeing with itself.
constexpr DWORD kPrefixSerial = 0x5EAD0C17;

TEST(PipeNames, TwoInstallersShareTheServiceNameButNotTheirOwn) {
  EXPECT_EQ(WindowsVolumeSerial(), kPrefixSerial);
  EXPECT_EQ(ServicePipeName(), L"{DB4459A3-8F06-AA7C-7A6E-D93E1D2373A9}_");
  wchar_t own[16] = {};
  swprintf(own, 16, L"%08X", static_cast<unsigned>(GetCurrentProcessId()));
  EXPECT_EQ(ClientPipeName(),
            std::wstring(L"\\\\.\\pipe\\{") + own + L"-82EF-4BCF-7A6E-D93E1D2373A9}_");
  EXPECT_NE(ClientPipeNameFor(100, kPrefixSerial), ClientPipeNameFor(104, kPrefixSerial));
}

}  // namespace
}  // namespace norvale
