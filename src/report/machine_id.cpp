// The machine identifier: digest text, the remembered registry value and its
// check half, and the wide and narrow entry points.
#include "report/machine_id.h"

#include <windows.h>

#include <cctype>
#include <cstring>

#include "common/md5.h"
#include "common/unique_handle.h"
#include "common/wstr.h"
#include "report/machine_id_hardware.h"

namespace norvale {

// The value stored here is the identifier followed by its check digest. The A functions both read
// and write it.
const char kMachineIdKey[] = "Software\\NorvaleSafe\\Liveup";
const char kMachineIdValue[] = "mid";

namespace {

// Only this many bytes reach the digest. For example, a 300-byte hardware string is digested by
// its first 259 bytes.
constexpr size_t kDigestInputMax = 259;
constexpr size_t kIdLength = 32;
constexpr DWORD kRememberedReadMax = 1024;
const char kFallbackHardware[] = "Mid2Failed";

// Any failure here gives an empty text: a missing key or value, a non-string type, or data longer
// than the read size. CheckRememberedId rejects an empty text, so a fresh identifier is computed.
std::string ReadRememberedValue() {
  UniqueHkey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kMachineIdKey, 0, KEY_QUERY_VALUE, key.put()) !=
      ERROR_SUCCESS)
    return {};
  char data[kRememberedReadMax + 1] = {};
  DWORD size = kRememberedReadMax;
  DWORD type = 0;
  if (RegQueryValueExA(key.get(), kMachineIdValue, nullptr, &type, reinterpret_cast<BYTE*>(data),
                       &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return {};
  // The stored data need not end in a terminator, so the length is capped by the bytes actually
  // returned.
  return std::string(data, strnlen(data, size));
}

void WriteRememberedValue(const std::string& value) {
  UniqueHkey key;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kMachineIdKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_SET_VALUE, nullptr, key.put(), nullptr) != ERROR_SUCCESS)
    return;  // the identifier is still returned; it is only not remembered
  // Written without the terminator in its length, as the readers of this
  // value expect exactly 64 characters.
  RegSetValueExA(key.get(), kMachineIdValue, 0, REG_SZ,
                 reinterpret_cast<const BYTE*>(value.data()), static_cast<DWORD>(value.size()));
}

}  // namespace

std::string DigestText(const std::string& text) {
  Md5 md5;
  md5.Update(text.data(), text.size() < kDigestInputMax ? text.size() : kDigestInputMax);
  uint8_t digest[16];
  md5.Final(digest);
  md5.Final(digest);
  return Md5::ToHex(digest);
}

std::optional<std::string> CheckRememberedId(const std::string& value) {
  // 64 characters are 32 identifier digits plus 32 check digits. For example, a 63-character value
  // is rejected.
  if (value.size() != 2 * kIdLength) return std::nullopt;
  std::string candidate = value.substr(0, kIdLength);
  std::string check = value.substr(kIdLength);
  if (_stricmp(DigestText(candidate).c_str(), check.c_str()) != 0) return std::nullopt;
  return candidate;
}

std::string RememberedValueFor(const std::string& id) { return id + DigestText(id); }

ComputedId ComputeMachineId(const std::string& hardware) {
  // Every machine without hardware facts gets this same result. It is never stored, so the next
  // call finds nothing remembered and tries the hardware again.
  if (hardware.empty()) return {DigestText(kFallbackHardware), false};
  return {DigestText(hardware), true};
}

void BuildMachineId(char* buffer, size_t capacity) {
  if (!buffer || capacity < kIdLength + 1) return;
  std::string id;
  // A valid remembered value wins over the hardware, so the identifier does not change when the
  // hardware does.
  if (auto remembered = CheckRememberedId(ReadRememberedValue())) {
    id = *remembered;
  } else {
    ComputedId computed = ComputeMachineId(ReadHardwareString());
    id = computed.id;
    if (computed.rememberable) WriteRememberedValue(RememberedValueFor(id));
  }
  // Capacity was checked to be at least 33, which holds the 32 digits and the terminator.
  std::memcpy(buffer, id.c_str(), id.size() + 1);
}

int GetMachineId(wchar_t* buffer, size_t capacity) {
  if (!buffer || capacity == 0) return 0;
  // 260 bytes is well above the 33 that BuildMachineId requires, so the build always runs.
  char scratch[260] = {};
  BuildMachineId(scratch, sizeof(scratch));
  std::wstring wide = AnsiToWide(scratch);
  // For example, a capacity of 10 receives 9 characters and a NUL.
  size_t n = wide.size() < capacity - 1 ? wide.size() : capacity - 1;
  wmemcpy(buffer, wide.data(), n);
  buffer[n] = L'\0';
  return 1;
}

}  // namespace norvale
