// The product components that copying alone does not install: the filter and
// other drivers, the deep-scan engine, the software-manager service, the
// sandbox monitor and the browser protection. Each step is handed the install
// folder and answers true when done or not needed; the install goes on either way.
#pragma once

#include <windows.h>

#include <string>

namespace norvale {

// Identifiers of the browser extensions the product ships (name@domain).
constexpr wchar_t kWebProtectionExtensionId[] = L"webprotection@norvale.com";
constexpr wchar_t kWebShieldExtensionId[] = L"webshield@norvale.com";

// `relative` under `folder` (one backslash between them); empty when the
// folder is empty or the path would not fit a MAX_PATH buffer.
std::wstring ComponentPath(const std::wstring& folder, const std::wstring& relative);

bool InstallFilterDriver(const std::wstring& folder);
bool SetupDeepScanLoader(const std::wstring& folder);
bool SetupDeepScanApi(const std::wstring& folder);
// `kind` selects the driver set (the install runs 5, then 6).
bool InstallDriverSet(const std::wstring& folder, int kind);
bool RegisterSoftMgrService(const std::wstring& folder);
bool InstallSbMonitor(const std::wstring& folder);
bool RegisterFirefoxProtection(const std::wstring& folder);

// The old web-shield extension folder of the current user's first Firefox
// profile, which the install removes; empty when profiles.ini names a folder
// outside the browser's own profiles folder. profiles.ini is the user's file
// and the deletion runs elevated: only a relative path without ".." (as the
// browser means it), or an absolute one below the profiles folder, counts.
std::wstring WebShieldFolder();
// The same from an expanded %appdata% (tests use their own).
std::wstring WebShieldFolderIn(const std::wstring& app_data);
// The profile folder `profile_path` (from profiles.ini) names under the
// browser's folder `firefox`, or empty when it does not lie below it.
std::wstring WebShieldProfileFolder(const std::wstring& firefox, const std::wstring& profile_path);
// False when any existing folder on `folder`'s way is a link or junction.
bool WebShieldFolderSafe(const std::wstring& folder);

// Removes the web-shield folder when it exists and is safe to remove, through
// handles: links in it stay and what they point to is never touched; locked
// items are left to the restart where that is allowed.
void RemoveWebShieldFolder();

}  // namespace norvale
