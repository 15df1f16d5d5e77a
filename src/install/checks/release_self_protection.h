// The release of the installed product's self-protection before an update
// replaces its files.
#pragma once

#include <windows.h>

#include <string>

namespace norvale {

// Asks the installed product's self-protection tool to let go of the install
// folder. True when protection does not apply here, the tool is missing, or it
// agreed; false when it cannot be started or refuses (exit code 0x8CA2).
bool ReleaseSelfProtection(const std::wstring& install_folder);
constexpr DWORD kSelfProtectionRefused = 0x8CA2;

}  // namespace norvale
