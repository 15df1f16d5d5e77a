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
#include "install/procedure/install_proc.h"
#include "productlib/trusted_files.h"
#include "ui/message_box.h"

namespace norvale {
namespace {

constexpr wchar_t kReadinessMutex[] = L"Global\\0FB40CC1-AFF9-441d-8D9B-9F285AD8F637__";

// The skinned box relabelled for the question; the ordinary captions come
// back afterwards so that later boxes do not offer to restart.
bool UserWantsRestartNow(HWND window) {
  const InstallerConfig& config = Config();
  SetMessageBoxTexts(config.GetText(L"title"), config.GetText(L"ID_RESTART_LATER"),
                     config.GetText(L"ID_RESTART_NOW"), L"", L"", L"", L"", L"", L"");
  const int answer = ShowConfigMessage(window, L"NEED_REBOOT", kBoxOkCancel);
  SetDefaultMessageBoxTexts();
  return answer == kRestartNow;
}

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

void FinishInstall(HWND window, const ReadinessWait& wait) {
  const InstallerConfig& config = Config();
  const std::wstring folder = config.install_folder;
  const std::wstring proxy = JoinPath(folder, L"safemon\\SomProxy.dll");
  if (IsFile(proxy)) CallLibraryExport(proxy, L"Install");
  ReportResult(kResultOk);

  const RebootFlags& flags = ProcessRebootFlags();
  if (flags.need_reboot.load() && !config.silent) {
    if (UserWantsRestartNow(window)) {
      ProcessRunFlags().reboot_on_exit = true;
      return;
    }
  }
  if (config.show) {
    WaitForProduct(wait);
    if (!flags.main_program_pending.load()) {
      ShellExecuteChecked(window, L"open", JoinPath(folder, L"VIRiziRozo.exe").c_str(),
                          L"/install", nullptr, SW_SHOW);
    }
  }
  if (window != nullptr && IsWindow(window)) ShowWindow(window, SW_HIDE);
}

}  // namespace norvale
