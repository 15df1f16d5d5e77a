// The checks that refuse an install before anything is copied: Windows
// version, conflicting products, a newer installed version, the backup
// cleaner, a sibling uninstall waiting for a reboot, the self-protection of an
// installed product, and the silent path's folder checks.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "config/installer_config.h"

namespace norvale {

// The fixed conflict table, indexed by id (0 = no conflict, 1 to 8).
ConflictRecord ConflictRow(int id);
// The cleaner table: id 0 not running, id 1 running (1001).
CleanerRecord CleanerRow(int id);

// The first conflicting product found under the Uninstall keys (32-bit view).
ConflictRecord FindConflictingProduct();
// Whether the product's backup cleaner holds its mutex.
CleanerRecord IsCleanerRunning();
// Plugs both probes into configuration loading.
void InstallPreInstallProbes();

struct FileVersion {
  DWORD ms = 0;
  DWORD ls = 0;
};
// The fixed file version of a file (version resources above 8191 bytes are not read).
std::optional<FileVersion> ReadFixedFileVersion(const std::wstring& path);
// False only when both versions are known and the installer's is the lower one.
bool InstalledVersionAllows(const std::optional<FileVersion>& installer,
                            const std::optional<FileVersion>& installed);
// The installed product folder of the App Paths entry with a trailing
// backslash; empty when absent or 260 characters or longer.
std::wstring InstalledFolderForVersionCheck();
// Compares the running installer with "VXVer.dll" of the installed product.
bool CheckInstalledVersion();

// The restart the pending-reboot check asks for; the default is the real
// one. Tests observe the request here instead of restarting the machine.
struct PendingRebootActions {
  // Restarts Windows; true when the restart was started.
  bool (*restart)() = nullptr;
};
void SetPendingRebootActions(const PendingRebootActions& actions);

// Returns true when the install may go on; otherwise *exit_code is the code
// the run ends with. `self_path` is the program started again after a reboot
// (the running program when empty).
bool CheckPendingReboot(bool post, bool post_wait, int* exit_code,
                        const std::wstring& self_path = std::wstring());

// Asks the installed product's self-protection tool to let go of the install
// folder. True when protection does not apply here, the tool is missing, or it
// agreed; false when it cannot be started or refuses (exit code 0x8CA2).
bool ReleaseSelfProtection(const std::wstring& install_folder);
constexpr DWORD kSelfProtectionRefused = 0x8CA2;

// The silent path's checks in their order; the first failure's code, else 0.
int SilentPreCheck();

}  // namespace norvale
