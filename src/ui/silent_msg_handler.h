// The hidden window the main thread pumps while a silent install runs on its
// own thread. During a silent upgrade it keeps a blinking tray icon, refuses
// the end of the user's session until the install is over and says when the
// upgrade is done; the install thread ends it with WM_USER+2.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "install/procedure/install_host.h"

namespace norvale {

constexpr UINT kSilentEndSessionNotice = WM_USER + 1;  // wParam 1: log-off
constexpr UINT_PTR kBlinkTimer = 100;
constexpr UINT_PTR kLingerTimer = 200;
constexpr UINT kTrayIconId = 1;
constexpr UINT kTrayCallbackMessage = 1;
constexpr int kTrayIconResource = 509;
constexpr int kTrayIconBlinkResource = 510;
constexpr int kWindowIconResource = 128;

class CSilentMsgHanlder {
 public:
  CSilentMsgHanlder() = default;
  CSilentMsgHanlder(const CSilentMsgHanlder&) = delete;
  CSilentMsgHanlder& operator=(const CSilentMsgHanlder&) = delete;
  virtual ~CSilentMsgHanlder();

  // Creates the hidden top-level window (a message-only window would never
  // hear of the session's end); a message-only one where no top-level window
  // can be made. False when neither can be created.
  bool Create();
  // During a silent upgrade shows the tray icon first; then pumps this
  // thread's messages until WM_QUIT. False when there is no window.
  bool Run();

  HWND window() const { return window_; }
  bool shutdown_blocked() const { return shutdown_blocked_; }
  const NOTIFYICONDATAW& tray_record() const { return tray_; }
  // The balloon texts the tray accepted, in order.
  const std::vector<std::wstring>& balloons_shown() const { return balloons_; }

 protected:
  virtual LRESULT ProcessWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                       bool& handled);

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnQueryEndSession(LPARAM lparam);
  void OnEndSessionNotice(bool logoff);
  void OnInstallOver();
  void OnBlinkTimer();
  void ShowBalloon(const wchar_t* text_key);
  void AddTrayIcon();
  void RemoveTrayIcon();
  void ReleaseShutdownBlock();
  void Destroy();

  HWND window_ = nullptr;
  WNDPROC static_proc_ = nullptr;
  bool shutdown_blocked_ = false;
  bool install_over_ = false;
  bool tray_added_ = false;
  bool notice_box_open_ = false;
  bool blink_on_ = false;
  NOTIFYICONDATAW tray_ = {};
  HICON icons_[2] = {nullptr, nullptr};
  std::vector<std::wstring> balloons_;
};

}  // namespace norvale
