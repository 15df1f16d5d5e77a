// The whole run of Installer.exe from process entry to exit code.
#pragma once

#include <windows.h>

#include <string>

#include "common/folders.h"  // DefaultInstallFolder

namespace norvale {

// Prepares the workspace and the configuration, applies the command line,
// keeps a single elevated instance, runs the interactive or silent path and
// cleans up. Returns the process exit code.
int RunInstaller(HINSTANCE instance, const wchar_t* command_line, int show);

// Plugs start-up's own work into the install steps: the product record is
// gathered again once the install has registered the copied product.
void ConnectInstallSteps();

// Whether update mode must release the product's self-protection first: always
// on Windows XP, elsewhere only when the driver does not already guard this
// process (`protection_answer` is its answer for this process id).
bool MustReleaseSelfProtection(bool is_xp, unsigned long protection_answer);

}  // namespace norvale
