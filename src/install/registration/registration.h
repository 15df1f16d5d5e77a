// Makes Windows aware of the installed product: App Paths, the tray
// program's autostart, the product's own keys and protection mode values.
// Every write ignores its own failure; none changes the install's result.
#pragma once

#include <string>

#include "common/os_facts.h"

namespace norvale {

// The product's own keys (HKEY_LOCAL_MACHINE, 32-bit view).
constexpr wchar_t kProductKey[] = L"software\\NorvaleVantaSecurity";
constexpr wchar_t kUserProfileKey[] = L"software\\NorvaleVantaSecurity\\UserProfile";

// The tray program the autostart entry starts, relative to the install
// folder: the newer tray only where major version > 5 and minor version > 1.
std::wstring TrayProgramFor(const OsFacts& os);

// App Paths entry named after the file part of `relative_file`: default value
// the full path, "Path" the folder. Nothing for an empty folder or file.
void SetAppPath(const std::wstring& install_folder, const wchar_t* relative_file);

// Autostart, App Paths, the product keys; in a fresh install also the install
// date and the protection mode values (an update keeps the user's).
void RegisterMainProgram(const std::wstring& install_folder, bool update_mode,
                         int protection_mode, const OsFacts& os = CurrentOsFacts());

}  // namespace norvale
