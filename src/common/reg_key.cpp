// Registry key owner: typed reads and writes with explicit sizes.
#include "common/reg_key.h"

#include <vector>

namespace norvale {

// Gives the WOW64 flag that Open and Create OR into the access mask; kDefault adds no flag.
REGSAM RegKey::ViewFlag(RegView view) {
  switch (view) {
    case RegView::k32: return KEY_WOW64_32KEY;
    case RegView::k64: return KEY_WOW64_64KEY;
    default: return 0;
  }
}

LONG RegKey::Open(HKEY root, const std::wstring& subkey, REGSAM access, RegView view) {
  HKEY key = nullptr;
  LONG rc = RegOpenKeyExW(root, subkey.c_str(), 0, access | ViewFlag(view), &key);
  // A failed open resets the owner to empty, so any key held before is closed either way; the
  // returned code says why it failed.
  key_.reset(rc == ERROR_SUCCESS ? key : nullptr);
  return rc;
}

LONG RegKey::Create(HKEY root, const std::wstring& subkey, REGSAM access, RegView view) {
  HKEY key = nullptr;
  LONG rc = RegCreateKeyExW(root, subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                            access | ViewFlag(view), nullptr, &key, nullptr);
  // As in Open, a failed create leaves the owner empty, and the code returned is the one to read.
  key_.reset(rc == ERROR_SUCCESS ? key : nullptr);
  return rc;
}

std::optional<std::wstring> RegKey::ReadString(const wchar_t* name, DWORD max_bytes) const {
  if (!valid()) return std::nullopt;
  DWORD type = 0;
  DWORD size = 0;
  // This first query passes no buffer and only learns the value's type and byte size.
  if (RegQueryValueExW(key_.get(), name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
    return std::nullopt;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
  // The cap decides the buffer: a 100,000-byte value with the default cap of 65,536 gets 32,768 +
  // 1 = 32,769 characters, so the read below fails with ERROR_MORE_DATA.
  if (size > max_bytes) size = max_bytes;
  // One extra character so that a value stored without its terminator still ends.
  std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
  DWORD got = size;
  LONG rc = RegQueryValueExW(key_.get(), name, nullptr, &type,
                             reinterpret_cast<BYTE*>(buffer.data()), &got);
  // ERROR_MORE_DATA arrives when the value exceeds the cap or grew between the two queries.
  if (rc == ERROR_MORE_DATA) {
    // The value is longer than we accept: read it whole, then cut.
    DWORD full = 0;
    RegQueryValueExW(key_.get(), name, nullptr, nullptr, nullptr, &full);
    std::vector<wchar_t> whole(full / sizeof(wchar_t) + 1, L'\0');
    got = full;
    if (RegQueryValueExW(key_.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(whole.data()),
                         &got) != ERROR_SUCCESS)
      return std::nullopt;
    // Building from data() stops at the first L'\0', so anything after an embedded terminator is
    // dropped; the cut then keeps max_bytes / 2 characters, 32,768 by default.
    std::wstring value(whole.data());
    if (value.size() > max_bytes / sizeof(wchar_t)) value.resize(max_bytes / sizeof(wchar_t));
    return value;
  }
  if (rc != ERROR_SUCCESS) return std::nullopt;
  return std::wstring(buffer.data());
}

std::optional<DWORD> RegKey::ReadDword(const wchar_t* name) const {
  if (!valid()) return std::nullopt;
  DWORD type = 0;
  DWORD value = 0;
  DWORD size = sizeof(value);
  // A value of another type or length yields nullopt rather than a misread number; an 8-byte
  // REG_QWORD already fails the query with ERROR_MORE_DATA.
  if (RegQueryValueExW(key_.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
          ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof(value))
    return std::nullopt;
  return value;
}

// Only checks that the value exists: any type and any size counts, including an empty value.
bool RegKey::HasValue(const wchar_t* name) const {
  return valid() && RegQueryValueExW(key_.get(), name, nullptr, nullptr, nullptr, nullptr) ==
                        ERROR_SUCCESS;
}

LONG RegKey::WriteString(const wchar_t* name, const std::wstring& value, DWORD type) {
  if (!valid()) return ERROR_INVALID_HANDLE;
  // The size includes the terminating null, so L"abc" is stored as 8 bytes.
  return RegSetValueExW(key_.get(), name, 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

LONG RegKey::WriteDword(const wchar_t* name, DWORD value) {
  if (!valid()) return ERROR_INVALID_HANDLE;
  return RegSetValueExW(key_.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                        sizeof(value));
}

// The size is passed on unchanged; `data` must hold at least that many bytes.
LONG RegKey::WriteBinary(const wchar_t* name, const void* data, DWORD size, DWORD type) {
  if (!valid()) return ERROR_INVALID_HANDLE;
  return RegSetValueExW(key_.get(), name, 0, type, static_cast<const BYTE*>(data), size);
}

// Like the writes, an empty key gives ERROR_INVALID_HANDLE without reaching the registry.
LONG RegKey::DeleteValue(const wchar_t* name) {
  if (!valid()) return ERROR_INVALID_HANDLE;
  return RegDeleteValueW(key_.get(), name);
}

}  // namespace norvale
