// Pipe names of the tray interface.
#include "trayipc/pipe_names.h"

#include <cstdio>

#include "common/wstr.h"

namespace norvale {
namespace {

constexpr DWORD kOffsetA = 0x1BC1CD27;
constexpr DWORD kOffsetTail = 0xBE766792;
// Both pipe names use this format and share its fourth and last groups, so the service and client
// names on one machine end alike; the masks keep each %04X field at four digits.
constexpr wchar_t kNameFormat[] = L"{%08X-%04X-%04X-%04X-%04X%08X}_";
// Limited cuts any name to 260 characters.
constexpr size_t kMaxName = 260;

std::wstring Limited(std::wstring name) {
  if (name.size() > kMaxName) name.resize(kMaxName);
  return name;
}

}  // namespace

DWORD WindowsVolumeSerial() {
  wchar_t windows[MAX_PATH + 1] = {};
  UINT length = GetSystemWindowsDirectoryW(windows, MAX_PATH);
  // A return above MAX_PATH is the buffer size the path would need, so the path did not fit.
  if (length == 0 || length > MAX_PATH) return kFallbackVolumeSerial;
  std::wstring root = windows;
  wchar_t first = root[0];
  bool letter = (first >= L'A' && first <= L'Z') || (first >= L'a' && first <= L'z');
  // "C:\Windows" becomes the root "C:\"; a path that does not start with a letter is passed whole
  // to GetVolumeInformationW.
  if (letter && root.size() >= 3) root.resize(3);
  DWORD serial = 0;
  if (!GetVolumeInformationW(root.c_str(), nullptr, 0, &serial, nullptr, nullptr, nullptr, 0)) {
    std::printf("dwLastErr=%d\n", static_cast<int>(GetLastError()));
    std::fflush(stdout);
    return kFallbackVolumeSerial;
  }
  return serial;
}

// Depends only on the serial, so every process on the machine derives the same service name.
std::wstring ServicePipeNameFor(DWORD s) {
  DWORD a = s + kOffsetA;
  return Limited(FormatW(kNameFormat, s + 0x7C974D8Cu, (s - 0x7D11u) & 0xFFFFu,
                         ((s >> 16) + 0x4BCFu) & 0xFFFFu, a >> 16, a & 0xFFFFu, s + kOffsetTail));
}

// Puts the process id in the first group, so each installer process gets its own callback pipe.
std::wstring ClientPipeNameFor(DWORD process_id, DWORD s) {
  DWORD a = s + kOffsetA;
  std::wstring name = FormatW(kNameFormat, process_id, 0x82EFu, 0x4BCFu, a >> 16, a & 0xFFFFu,
                              s + kOffsetTail);
  // The prefix is added before Limited, so the 260-character cap counts it too.
  return Limited(L"\\\\.\\pipe\\" + name);
}

std::wstring ServicePipeName() { return ServicePipeNameFor(WindowsVolumeSerial()); }
std::wstring ClientPipeName() { return ClientPipeNameFor(GetCurrentProcessId(), WindowsVolumeSerial()); }

}  // namespace norvale
