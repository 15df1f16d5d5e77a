// The window the main thread pumps while a silent install runs on its own
// thread; the install thread ends its loop with WM_USER+2.
#pragma once

#include <windows.h>

#include <memory>

namespace norvale {

class ISilentMessageWindow {
 public:
  virtual ~ISilentMessageWindow() = default;
  // Creates the window; false when it cannot be created.
  virtual bool Create() = 0;
  virtual HWND window() const = 0;
  // Pumps this thread's messages until the window ends the loop.
  virtual bool Run() = 0;
};

// A hidden window with nothing to show: it ends its loop as soon as the
// install is over. The upgrade prompt (tray icon, session-end refusal)
// replaces it through SetSilentWindowFactory.
class CHiddenSilentWindow : public ISilentMessageWindow {
 public:
  CHiddenSilentWindow() = default;
  CHiddenSilentWindow(const CHiddenSilentWindow&) = delete;
  CHiddenSilentWindow& operator=(const CHiddenSilentWindow&) = delete;
  ~CHiddenSilentWindow() override;

  bool Create() override;
  HWND window() const override { return window_; }
  bool Run() override;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  HWND window_ = nullptr;
};

using SilentWindowFactory = std::unique_ptr<ISilentMessageWindow> (*)();
// The window the next silent install uses; null restores the hidden window.
void SetSilentWindowFactory(SilentWindowFactory factory);
std::unique_ptr<ISilentMessageWindow> MakeSilentWindow();

}  // namespace norvale
