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
// profile, which the install removes.
std::wstring WebShieldFolder();
// The same from an expanded %appdata% (tests use their own).
std::wstring WebShieldFolderIn(const std::wstring& app_data);

}  // namespace norvale
