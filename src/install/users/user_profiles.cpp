// Profiles of the machine and the mapping of per-user keys onto them.
#include "install/users/user_profiles.h"

#include "common/unique_handle.h"
#include "common/wstr.h"

namespace norvale {
namespace {

// Matched case-insensitively and only as a whole path component, so "software\classes\.txt" counts
// but "Software\ClassesX" does not.
constexpr wchar_t kClassesPrefix[] = L"Software\\Classes";

}  // namespace

// "S-1-5-18" splits into S, 1, 5 and 18, four parts, so it counts as a service account; a
// "S-1-5-21-…" user SID has more than four.
bool IsSystemProfileSid(const std::wstring& sid) { return Split(sid, L'-').size() < 5; }

std::vector<std::wstring> EnumerateProfiles(bool skip_system) {
  std::vector<std::wstring> sids;
  UniqueHkey key;
  // A profile list that cannot be opened gives an empty result, not an error.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kProfileListKey, 0, KEY_ENUMERATE_SUB_KEYS, key.put()) !=
      ERROR_SUCCESS)
    return sids;
  for (DWORD index = 0;; ++index) {
    wchar_t name[256] = {};
    // RegEnumKeyExW overwrites the count with the length it wrote, so the count is reset to 256
    // for each index.
    DWORD chars = 256;
    LONG rc = RegEnumKeyExW(key.get(), index, name, &chars, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    // Any other failure skips only that index, and the loop goes on until ERROR_NO_MORE_ITEMS.
    if (rc != ERROR_SUCCESS) continue;
    if (skip_system && IsSystemProfileSid(name)) continue;
    sids.emplace_back(name);
  }
  return sids;
}

bool MapUserKey(const std::wstring& sid, HKEY root, const std::wstring& subkey, HKEY& out_root,
                std::wstring& out_subkey) {
  if (root != HKEY_CURRENT_USER || subkey.empty()) return false;
  out_root = HKEY_USERS;
  const size_t prefix = std::char_traits<wchar_t>::length(kClassesPrefix);
  const bool under_classes =
      subkey.size() >= prefix && EqualsNoCase(subkey.substr(0, prefix), kClassesPrefix) &&
      (subkey.size() == prefix || subkey[prefix] == L'\\');
  if (!under_classes) {
    out_subkey = sid + L"\\" + subkey;
    return true;
  }
  // For "Software\Classes\CLSID", rest becomes "CLSID" and the result is "<SID>_Classes\CLSID".
  // For "Software\Classes" alone, the result is "<SID>_Classes". Leading separators are stripped
  // so no doubled "\\" appears.
  std::wstring rest = subkey.substr(prefix);
  while (!rest.empty() && rest[0] == L'\\') rest.erase(0, 1);
  out_subkey = sid + L"_Classes";
  if (!rest.empty()) out_subkey += L"\\" + rest;
  return true;
}

}  // namespace norvale
