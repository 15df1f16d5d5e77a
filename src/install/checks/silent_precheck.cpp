// The silent path's checks: no messages, only the code of the first refusal.
#include <windows.h>

#include "common/result_codes.h"
#include "config/installer_config.h"
#include "install/checks/os_capability.h"
#include "install/checks/silent_precheck.h"
#include "install/checks/version_check.h"
#include "install/files/drive_class.h"
#include "install/files/work_folder.h"

namespace norvale {

int SilentPreCheck() {
  const InstallerConfig& config = Config();
  // A conflict wins over everything, even over an unsupported system.
  if (config.conflict.id != 0) return config.conflict.exit_code;
  if (!CheckInstalledVersion()) return kResultNewerInstalled;
  if (!IsSupportedWindows()) return kResultUnsupportedWindows;
  const std::wstring& folder = config.install_folder;
  if (folder.empty()) return kResultNoInstallFolder;
  if (!IsFolderWriteable(folder)) return kResultSilentFolderFailed;
  if (GetDriveClass(folder[0]) != kDriveInternal) return kResultNotInternalDisk;
  auto free_bytes = DriveFreeBytes(folder[0]);
  if (free_bytes && *free_bytes <= kMinFreeBytes) return kResultNoDiskSpace;
  return kResultOk;
}

}  // namespace norvale
