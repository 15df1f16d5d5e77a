// What the install engine needs from the person at the screen. The engine never
// draws: its questions and the window that keeps a silent install company go
// through this interface, which the installer windows implement
// (ui/window_install_host.h) and start-up or the main window hand down.
#pragma once

#include <windows.h>

namespace norvale {

// Told to the silent window when the install thread is done.
constexpr UINT kSilentInstallOver = WM_USER + 2;

class IInstallHost {
 public:
  // The finish step's question when files wait for a restart; true: restart now.
  virtual bool AskRestartNow(HWND owner) = 0;
  // The configured message `key` with an OK button.
  virtual void Tell(const wchar_t* key) = 0;
  // The configured message `key` with OK and Cancel; true for OK.
  virtual bool Confirm(const wchar_t* key) = 0;

  // Silent path: makes the silent window on the calling thread; false when it
  // cannot be made.
  virtual bool OpenSilentWindow() = 0;
  // The silent window (null before it is made); it hears kSilentInstallOver.
  virtual HWND silent_window() const = 0;
  // Pumps the calling thread's messages until the silent window's loop ends.
  virtual void RunSilentWindow() = 0;

 protected:
  ~IInstallHost() = default;
};

}  // namespace norvale
