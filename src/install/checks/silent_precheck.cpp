// The silent path's checks: no messages, only the code of the first refusal.
#include <windows.h>

#include <string>
#include <vector>

#include "common/install_log.h"
#include "common/result_codes.h"
#include "common/wstr.h"
#include "config/installer_config.h"
#include "install/checks/os_capability.h"
#include "install/checks/silent_precheck.h"
#include "install/checks/version_check.h"
#include "install/files/drive_class.h"
#include "install/files/folder_access.h"
#include "install/files/install_folder_guard.h"
#include "install/files/work_folder.h"

namespace norvale {

namespace {

// The check's outcome in the log: its name and the code it ends the run with.
int Refuse(const wchar_t* check, int code) {
  LogEvent("checks", FormatW(L"%s: refused (code %d)", check, code));
  return code;
}

}  // namespace

int SilentPreCheck() {
  const InstallerConfig& config = Config();
  // A conflict wins over everything, even over an unsupported system.
  if (config.conflict.id != 0) return Refuse(L"conflicting product", config.conflict.exit_code);
  if (!CheckInstalledVersion()) return Refuse(L"a newer version is installed", kResultNewerInstalled);
  if (!IsSupportedWindows()) return Refuse(L"Windows version", kResultUnsupportedWindows);
  const std::wstring& folder = config.install_folder;
  if (folder.empty()) return Refuse(L"install folder given", kResultNoInstallFolder);
  // Before anything is made: a link on the path or a folder someone else
  // filled is refused, and the missing levels are made protected.
  if (!CheckInstallFolder(folder))
    return Refuse((L"install folder safe: " + folder).c_str(), kResultUnsafeInstallFolder);
  std::vector<std::wstring> made;
  if (!CreateProtectedFolderTree(folder, &made) || !IsFolderWriteable(folder)) {
    // A refused folder leaves nothing behind: what this check made, it removes.
    RemoveMadeFolders(&made);
    return Refuse((L"install folder writable: " + folder).c_str(), kResultSilentFolderFailed);
  }
  if (GetDriveClass(folder[0]) != kDriveInternal)
    return Refuse(L"install folder on a local internal disk", kResultNotInternalDisk);
  auto free_bytes = DriveFreeBytes(folder[0]);
  if (free_bytes && *free_bytes <= kMinFreeBytes)
    return Refuse(FormatW(L"free space on the install drive (%llu bytes)", *free_bytes).c_str(),
                  kResultNoDiskSpace);
  LogEvent("checks", L"all silent checks passed");
  return kResultOk;
}

}  // namespace norvale
