// Reads the machine authorization record and this machine's identity.
#include "payload/image/machine_authorization_win.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "common/reg_key.h"

namespace norvale {

// Any failure returns an empty string, which the check treats as no authorization. For example,
// serial 1A2B3C4D and name "host" give "1A2B3C4D-HOST".
std::string ThisMachineIdentity() {
  DWORD serial = 0;
  if (!GetVolumeInformationW(L"C:\\", nullptr, 0, &serial, nullptr, nullptr, nullptr, 0)) return {};
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
  if (!GetComputerNameW(name, &length) || length == 0) return {};
  // Upper-casing in place makes the identity independent of how the name is cased.
  CharUpperBuffW(name, length);
  char utf8[4 * (MAX_COMPUTERNAME_LENGTH + 1)] = {};
  // The length is passed explicitly, so the converted bytes need no terminator.
  int bytes = WideCharToMultiByte(CP_UTF8, 0, name, int(length), utf8, sizeof(utf8) - 1, nullptr, nullptr);
  if (bytes <= 0) return {};
  char hex[16];
  std::snprintf(hex, sizeof(hex), "%08lX-", static_cast<unsigned long>(serial));
  return std::string(hex) + std::string(utf8, size_t(bytes));
}

uint64_t CurrentFileTime() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  return (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

// Any missing, wrongly typed or non-ASCII value gives kAbsent. The final decision is made by
// CStoredMachineAuthorization with the stored key and time.
MachineAuthState CRegistryMachineAuthorization::Check() {
  RegKey key;
  if (key.Open(HKEY_LOCAL_MACHINE, kMachineAuthorizationKey, KEY_QUERY_VALUE) != ERROR_SUCCESS)
    return MachineAuthState::kAbsent;
  auto expiry = key.ReadString(kMachineAuthorizationExpiry, 256);
  if (!expiry) return MachineAuthState::kAbsent;
  std::string narrow;
  // The expiry text must be ASCII up to its first NUL.
  for (wchar_t c : *expiry) {
    if (c == 0) break;
    if (c > 0x7F) return MachineAuthState::kAbsent;
    narrow.push_back(char(c));
  }
  // A value larger than 1024 bytes makes the query fail, which counts as absent.
  std::vector<uint8_t> signature(1024);
  DWORD type = 0, size = DWORD(signature.size());
  if (RegQueryValueExW(key.get(), kMachineAuthorizationSignature, nullptr, &type, signature.data(), &size) !=
          ERROR_SUCCESS ||
      type != REG_BINARY)
    return MachineAuthState::kAbsent;
  // Trims the buffer to the bytes actually read.
  signature.resize(size);
  std::string identity = ThisMachineIdentity();
  if (identity.empty()) return MachineAuthState::kAbsent;
  return CStoredMachineAuthorization(identity, narrow, std::move(signature), key_, now_).Check();
}

}  // namespace norvale
