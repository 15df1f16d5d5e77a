// The machine's user profiles and how a key of the current user maps onto a
// profile's hive below HKEY_USERS.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace norvale {

constexpr wchar_t kProfileListKey[] =
    L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";

// The well-known service accounts (S-1-5-18, -19, -20): fewer than five
// "-"-separated parts.
bool IsSystemProfileSid(const std::wstring& sid);

// The SID texts of the profile list, in enumeration order; with skip_system
// the service accounts are left out.
std::vector<std::wstring> EnumerateProfiles(bool skip_system);

// HKEY_CURRENT_USER and a non-empty subkey map to HKEY_USERS and
// "<SID>\<subkey>". A key under "Software\Classes" lives in the user's
// classes hive, "<SID>_Classes", whose root is what the user sees as
// HKEY_CURRENT_USER\Software\Classes, so that prefix is dropped there.
// Any other root or an empty subkey: false.
bool MapUserKey(const std::wstring& sid, HKEY root, const std::wstring& subkey, HKEY& out_root,
                std::wstring& out_subkey);

}  // namespace norvale
