// Registry places named by text, with the view chosen by the system's version.
#include "install/script/registry_location.h"

#include <shlwapi.h>

#include "common/os_facts.h"
#include "common/unique_handle.h"
#include "common/wstr.h"

namespace norvale {
namespace {

struct RootRow {
  const wchar_t* name;
  HKEY root;
};

// First match wins; the short name of each root comes first so that the way
// back gives the form the maintenance commands use.
const RootRow kRoots[] = {
    {L"HKCR", HKEY_CLASSES_ROOT},     {L"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
    {L"HKCU", HKEY_CURRENT_USER},     {L"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
    {L"HKLM", HKEY_LOCAL_MACHINE},    {L"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
    {L"HKU", HKEY_USERS},             {L"HKEY_USERS", HKEY_USERS},
    {L"HKPD", HKEY_PERFORMANCE_DATA}, {L"HKEY_PERFORMANCE_DATA", HKEY_PERFORMANCE_DATA},
    {L"HKDD", HKEY_DYN_DATA},         {L"HKEY_DYN_DATA", HKEY_DYN_DATA},
    {L"HKCC", HKEY_CURRENT_CONFIG},   {L"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
};

constexpr DWORD kMaxStringBytes = 4096;

// A key directly below HKEY_USERS is a user's hive and only appears by being
// loaded; creating one would make a stray key that no user ever sees, so
// writes there need the hive to be present already.
bool MayCreate(HKEY root, const std::wstring& subkey) {
  if (root != HKEY_USERS) return true;
  const std::wstring hive = subkey.substr(0, subkey.find(L'\\'));
  if (hive.empty()) return false;
  UniqueHkey key;
  return RegOpenKeyExW(HKEY_USERS, hive.c_str(), 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}

bool CreateKey(HKEY root, const std::wstring& subkey, REGSAM view_flags, UniqueHkey& key) {
  if (!root || !MayCreate(root, subkey)) return false;
  return RegCreateKeyExW(root, subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                         KEY_WRITE | view_flags, nullptr, key.put(), nullptr) == ERROR_SUCCESS;
}

}  // namespace

HKEY RootKeyFromName(const std::wstring& name) {
  for (const RootRow& row : kRoots)
    if (EqualsNoCase(name, row.name)) return row.root;
  return nullptr;
}

std::wstring RootNameFromKey(HKEY root) {
  for (const RootRow& row : kRoots)
    if (row.root == root) return row.name;
  return std::wstring();
}

REGSAM RegistryViewFlags(DWORD os_major, bool view_64bit) {
  if (os_major == 5) return 0;
  return view_64bit ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
}

RegistryLocation::RegistryLocation(const std::wstring& root_name, std::wstring subkey,
                                   std::wstring value_name, bool view_64bit)
    : RegistryLocation(RootKeyFromName(root_name), std::move(subkey), std::move(value_name),
                       view_64bit) {}

RegistryLocation::RegistryLocation(HKEY root, std::wstring subkey, std::wstring value_name,
                                   bool view_64bit)
    : root_(root),
      subkey_(std::move(subkey)),
      value_name_(std::move(value_name)),
      view_flags_(RegistryViewFlags(CurrentOsFacts().major, view_64bit)) {}

std::optional<std::wstring> RegistryLocation::ReadString() const {
  if (!root_) return std::nullopt;
  UniqueHkey key;
  if (RegOpenKeyExW(root_, subkey_.c_str(), 0, KEY_QUERY_VALUE | view_flags_, key.put()) !=
      ERROR_SUCCESS)
    return std::nullopt;
  // One character more than the limit, so a value stored without its
  // terminator still ends.
  wchar_t buffer[kMaxStringBytes / sizeof(wchar_t) + 1] = {};
  DWORD type = 0;
  DWORD size = kMaxStringBytes;
  if (RegQueryValueExW(key.get(), ValueName(), nullptr, &type, reinterpret_cast<BYTE*>(buffer),
                       &size) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ))
    return std::nullopt;
  return std::wstring(buffer);
}

bool RegistryLocation::WriteString(const std::wstring& data, bool expandable) const {
  UniqueHkey key;
  if (!CreateKey(root_, subkey_, view_flags_, key)) return false;
  const DWORD bytes = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));
  return RegSetValueExW(key.get(), ValueName(), 0, expandable ? REG_EXPAND_SZ : REG_SZ,
                        reinterpret_cast<const BYTE*>(data.c_str()), bytes) == ERROR_SUCCESS;
}

bool RegistryLocation::WriteDword(DWORD data) const {
  UniqueHkey key;
  if (!CreateKey(root_, subkey_, view_flags_, key)) return false;
  return RegSetValueExW(key.get(), ValueName(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                        sizeof(data)) == ERROR_SUCCESS;
}

bool RegistryLocation::DeleteValue() const {
  if (!root_) return false;
  UniqueHkey key;
  if (RegOpenKeyExW(root_, subkey_.c_str(), 0, KEY_SET_VALUE | view_flags_, key.put()) !=
      ERROR_SUCCESS)
    return false;
  return RegDeleteValueW(key.get(), ValueName()) == ERROR_SUCCESS;
}

// The shell's key deletions take no view flags: they act on the view the
// opened parent belongs to, so the parent is opened here in the chosen view.
namespace {

template <typename DeleteFn>
bool DeleteBelowParent(HKEY root, const std::wstring& subkey, REGSAM view_flags, DeleteFn remove) {
  // An empty subkey would name the root itself: never delete a root.
  if (!root || subkey.empty()) return false;
  const size_t cut = subkey.find_last_of(L'\\');
  const std::wstring parent = cut == std::wstring::npos ? std::wstring() : subkey.substr(0, cut);
  const std::wstring leaf = cut == std::wstring::npos ? subkey : subkey.substr(cut + 1);
  if (leaf.empty()) return false;
  UniqueHkey key;
  if (RegOpenKeyExW(root, parent.c_str(), 0, KEY_READ | KEY_WRITE | DELETE | view_flags,
                    key.put()) != ERROR_SUCCESS)
    return false;
  return remove(key.get(), leaf.c_str()) == ERROR_SUCCESS;
}

}  // namespace

bool RegistryLocation::DeleteKeyTree() const {
  return DeleteBelowParent(root_, subkey_, view_flags_, SHDeleteKeyW);
}

bool RegistryLocation::DeleteKeyUnlessParent() const {
  return DeleteBelowParent(root_, subkey_, view_flags_, SHDeleteEmptyKeyW);
}

std::optional<DWORD> RegistryLocation::CountSubkeys() const {
  if (!root_) return std::nullopt;
  UniqueHkey key;
  if (RegOpenKeyExW(root_, subkey_.c_str(), 0, KEY_READ | view_flags_, key.put()) != ERROR_SUCCESS)
    return std::nullopt;
  DWORD count = 0;
  if (RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
    return std::nullopt;
  return count;
}

}  // namespace norvale
