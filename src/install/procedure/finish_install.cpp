// The finish step after progress 100.
#include "install/procedure/finish_install.h"

#include <string>

#include "common/folders.h"
#include "common/result_codes.h"
#include "common/run_flags.h"
#include "common/unique_handle.h"
#include "common/wstr.h"
#include "config/installer_config.h"
#include "install/files/install_file.h"
#include "install/procedure/install_host.h"
#include "install/procedure/install_proc.h"
#include "report/checked_calls.h"

namespace norvale {
namespace {

constexpr wchar_t kReadinessMutex[] = L"Global\\0FB40CC1-AFF9-441d-8D9B-9F285AD8F637__";

void WaitForProduct(const ReadinessWait& wait) {
  for (int attempt = 0; attempt < wait.attempts; ++attempt) {
    if (ProductReady()) return;
    Sleep(wait.pause_ms);
  }
}

}  // namespace

bool ProductReady() {
  UniqueHandle mutex(OpenMutexW(MUTANT_QUERY_STATE, FALSE, kReadinessMutex));
  if (mutex) return true;
  DWORD error = GetLastError();
  return error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED;
}

void StartProduct(HWND window, const std::wstring& install_folder) {
  ShellExecuteChecked(window, L"open", JoinPath(install_folder, L"VIRiziRozo.exe").c_str(),
                      L"/install", nullptr, SW_SHOW);
}

void RestartEarlierProduct(const std::wstring& install_folder) {
  if (IsFile(JoinPath(install_folder, L"VIRiziRozo.exe"))) StartProduct(nullptr, install_folder);
}

void FinishInstall(HWND window, IInstallHost& host, const ReadinessWait& wait) {
  const InstallerConfig& config = Config();
  const std::wstring folder = config.install_folder;
  const std::wstring proxy = JoinPath(folder, L"safemon\\SomProxy.dll");
  if (IsFile(proxy)) CallLibraryExport(proxy, L"Install");
  ReportResult(kResultOk);

  const RebootFlags& flags = ProcessRebootFlags();
  if (flags.need_reboot.load() && !config.silent) {
    if (host.AskRestartNow(window)) {
      ProcessRunFlags().reboot_on_exit = true;
      return;
    }
  }
  if (config.show) {
    WaitForProduct(wait);
    if (!flags.main_program_pending.load()) {
      StartProduct(window, folder);
    }
  }
  if (window != nullptr && IsWindow(window)) ShowWindow(window, SW_HIDE);
}

}  // namespace norvale
