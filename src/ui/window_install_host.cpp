// The install engine's questions in the installer's windows.
#include "ui/window_install_host.h"

#include "config/installer_config.h"
#include "ui/message_box.h"

namespace norvale {

// The skinned box relabelled for the question; the ordinary captions come
// back afterwards so that later boxes do not offer to restart.
bool CWindowInstallHost::AskRestartNow(HWND owner) {
  const InstallerConfig& config = Config();
  SetMessageBoxTexts(config.GetText(L"title"), config.GetText(L"ID_RESTART_LATER"),
                     config.GetText(L"ID_RESTART_NOW"), L"", L"", L"", L"", L"", L"");
  const int answer = ShowConfigMessage(owner, L"NEED_REBOOT", kBoxOkCancel);
  SetDefaultMessageBoxTexts();
  return answer == kRestartNow;
}

void CWindowInstallHost::Tell(const wchar_t* key) { ShowConfigMessage(nullptr, key, kBoxOk); }

bool CWindowInstallHost::Confirm(const wchar_t* key) {
  return ShowConfigMessage(nullptr, key, kBoxOkCancel) == IDOK;
}

bool CWindowInstallHost::OpenSilentWindow() { return silent_.Create(); }

void CWindowInstallHost::RunSilentWindow() { silent_.Run(); }

}  // namespace norvale
