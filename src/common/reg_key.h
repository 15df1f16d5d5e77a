// A registry key owner with the few typed reads and writes the installer needs.
// Every call returns a Win32 error code or an optional value; nothing throws.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "common/unique_handle.h"

namespace norvale {

enum class RegView { kDefault, k32, k64 };

class RegKey {
 public:
  RegKey() = default;

  // RegOpenKeyExW; the view adds KEY_WOW64_32KEY or KEY_WOW64_64KEY.
  LONG Open(HKEY root, const std::wstring& subkey, REGSAM access, RegView view = RegView::kDefault);
  // RegCreateKeyExW with all missing levels.
  LONG Create(HKEY root, const std::wstring& subkey, REGSAM access, RegView view = RegView::kDefault);
  void Close() { key_.reset(); }

  bool valid() const { return key_.valid(); }
  HKEY get() const { return key_.get(); }

  // REG_SZ or REG_EXPAND_SZ (not expanded); at most max_bytes are read.
  std::optional<std::wstring> ReadString(const wchar_t* name, DWORD max_bytes = 64 * 1024) const;
  std::optional<DWORD> ReadDword(const wchar_t* name) const;
  bool HasValue(const wchar_t* name) const;

  LONG WriteString(const wchar_t* name, const std::wstring& value, DWORD type = REG_SZ);
  LONG WriteDword(const wchar_t* name, DWORD value);
  LONG WriteBinary(const wchar_t* name, const void* data, DWORD size, DWORD type = REG_BINARY);
  LONG DeleteValue(const wchar_t* name);

  static REGSAM ViewFlag(RegView view);

 private:
  UniqueHkey key_;
};

}  // namespace norvale
