// A registry place named by text, as maintenance commands and the per-user
// layer name it: root name, subkey, value name and the 32/64-bit view.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace norvale {

// "HKCU", "HKEY_LOCAL_MACHINE" and the other twelve root names, ignoring case;
// null for an unknown name.
HKEY RootKeyFromName(const std::wstring& name);
// The short name ("HKU", "HKLM", ...) that RootKeyFromName maps back to `root`;
// empty for a handle that is not one of the seven roots.
std::wstring RootNameFromKey(HKEY root);

// KEY_WOW64_64KEY or KEY_WOW64_32KEY by `view_64bit`; none on Windows of major
// version 5, whose 32-bit programs only see one view.
REGSAM RegistryViewFlags(DWORD os_major, bool view_64bit);

class RegistryLocation {
 public:
  // The view flags follow the running system (os_facts).
  RegistryLocation(const std::wstring& root_name, std::wstring subkey, std::wstring value_name,
                   bool view_64bit);
  RegistryLocation(HKEY root, std::wstring subkey, std::wstring value_name, bool view_64bit);

  HKEY root() const { return root_; }
  const std::wstring& subkey() const { return subkey_; }
  const std::wstring& value_name() const { return value_name_; }
  REGSAM view_flags() const { return view_flags_; }

  // REG_SZ or REG_EXPAND_SZ (unexpanded) of at most 4096 bytes.
  std::optional<std::wstring> ReadString() const;
  // Writes create the key when it is missing.
  bool WriteString(const std::wstring& data, bool expandable = false) const;
  bool WriteDword(DWORD data) const;
  bool DeleteValue() const;
  // The key with everything below it.
  bool DeleteKeyTree() const;
  // The key and its values, unless it has subkeys.
  bool DeleteKeyUnlessParent() const;
  // Number of direct subkeys; nullopt when the key cannot be opened.
  std::optional<DWORD> CountSubkeys() const;

 private:
  // The value name as the registry API wants it: null for the default value.
  const wchar_t* ValueName() const { return value_name_.empty() ? nullptr : value_name_.c_str(); }

  HKEY root_ = nullptr;
  std::wstring subkey_;
  std::wstring value_name_;
  REGSAM view_flags_ = 0;
};

}  // namespace norvale
