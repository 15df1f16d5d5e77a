// Environment blocks of the machine and of one user, read from the registry
// rather than from this process, so another user's variables are seen.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <string>

namespace norvale {

// Variable name (lower case) to value.
using EnvironmentMap = std::map<std::wstring, std::wstring>;

// Replaces every %name% whose lower-cased name the map holds. A name the map
// lacks takes this process's own value (machine-wide names such as SystemRoot
// and PUBLIC are never stored in the registry blocks); a name known to
// neither, or a lone "%", stays as it is.
std::wstring ExpandWithMap(const std::wstring& text, const EnvironmentMap& map);

// Calls `visit(name, text, type)` for every REG_SZ and REG_EXPAND_SZ value of
// an open key (names up to 260 characters, data up to 16382 bytes).
void ForEachStringValue(HKEY key,
                        const std::function<void(const wchar_t*, const std::wstring&, DWORD)>& visit);

// Reads the values of an environment key: REG_SZ values as they are, then
// REG_EXPAND_SZ values expanded against `base` overlaid with what was read.
// False when the key cannot be opened.
bool ReadEnvironmentKey(HKEY root, const std::wstring& subkey, const EnvironmentMap& base,
                        EnvironmentMap& values);

// A user's effective block: the machine's overlaid with the user's own, but
// "path" is the machine's path, ";" and the user's; "userprofile" is the
// profile folder.
EnvironmentMap CombineUserEnvironment(const EnvironmentMap& machine, const EnvironmentMap& user,
                                      const std::wstring& profile_folder);

}  // namespace norvale
