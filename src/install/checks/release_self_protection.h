// The release of the installed product's self-protection before an update
// replaces its files.
#pragma once

#include <windows.h>

#include <string>

namespace norvale {

// Asks the installed product's self-protection tool to let go of the install
// folder. True when protection does not apply here, the tool is missing, or it
// agreed; false when it is not vouched for or waits for its restart-time
// replacement (it is then not started), cannot be started, refuses (exit code
// 0x8CA2) or has not ended within kSelfProtectionToolLimitMs (it is then ended).
bool ReleaseSelfProtection(const std::wstring& install_folder);
constexpr DWORD kSelfProtectionRefused = 0x8CA2;
// The tool normally answers within seconds; a minute is the generous bound.
constexpr DWORD kSelfProtectionToolLimitMs = 60000;

}  // namespace norvale
