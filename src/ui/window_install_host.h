// The install engine's questions answered in the installer's own windows: the
// skinned message box for the restart question and the notices, and the
// hidden silent window with its tray icon for a silent install.
#pragma once

#include <windows.h>

#include "install/procedure/install_host.h"
#include "ui/silent_msg_handler.h"

namespace norvale {

// Answers of the restart question; closing the box counts as restart now.
constexpr int kRestartLater = IDOK;      // first button
constexpr int kRestartNow = IDCANCEL;    // second button

class CWindowInstallHost final : public IInstallHost {
 public:
  CWindowInstallHost() = default;
  CWindowInstallHost(const CWindowInstallHost&) = delete;
  CWindowInstallHost& operator=(const CWindowInstallHost&) = delete;

  bool AskRestartNow(HWND owner) override;
  void Tell(const wchar_t* key) override;
  bool Confirm(const wchar_t* key) override;
  bool OpenSilentWindow() override;
  HWND silent_window() const override { return silent_.window(); }
  void RunSilentWindow() override;

 private:
  CSilentMsgHanlder silent_;
};

}  // namespace norvale
