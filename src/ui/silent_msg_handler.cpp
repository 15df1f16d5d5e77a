// The silent path's hidden window: tray icon, session-end refusal and the
// final balloon of a silent upgrade.
#include "ui/silent_msg_handler.h"

#include <string>

#include "common/os_facts.h"
#include "common/product_info.h"
#include "config/installer_config.h"
#include "install/procedure/worker_thread.h"
#include "som/gdiplus_runtime.h"
#include "ui/language_switch.h"
#include "ui/message_box.h"
#include "ui/session_block.h"
#include "ui/upgrade_prompt.h"

namespace norvale {
namespace {

constexpr UINT kBlinkMs = 500;
constexpr UINT kLingerMs = 5000;
constexpr UINT kBalloonTimeoutMs = 5000;
constexpr wchar_t kProductName[] = L"Norvale Vanta Security";
constexpr wchar_t kHandlerProp[] = L"VXNorvaleSilentHandler";

bool IsVistaOrLater() { return CurrentOsFacts().major >= 6; }

bool SilentUpgradeRuns() {
  const InstallerConfig& config = Config();
  return IsSilentUpgrade(config.previous_installation, config.silent);
}

HICON LoadSmallIcon(int id) {
  return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_ICON,
                                       GetSystemMetrics(SM_CXSMICON),
                                       GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
}

// Windows before Vista reject the larger record; they know the XP layout.
DWORD TrayRecordSize() {
  return IsVistaOrLater() ? sizeof(NOTIFYICONDATAW) : NOTIFYICONDATAW_V3_SIZE;
}

}  // namespace

CSilentMsgHanlder::~CSilentMsgHanlder() { Destroy(); }

bool CSilentMsgHanlder::Create() {
  if (window_ != nullptr) return true;
  HINSTANCE instance = GetModuleHandleW(nullptr);
  std::wstring title = Config().GetText(L"title");
  if (title.empty()) title = kProductName;
  // Never shown: a popup without WS_VISIBLE, owned by nobody.
  window_ = CreateWindowExW(WS_EX_WINDOWEDGE, L"STATIC", title.c_str(), WS_POPUP, 0, 0, 0, 0,
                            nullptr, nullptr, instance, nullptr);
  // Without a desktop to show windows on (a headless session) the install
  // still needs its loop: a message-only window keeps it, without the tray
  // icon or a say in the session's end.
  if (window_ == nullptr)
    window_ = CreateWindowExW(0, L"STATIC", title.c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              instance, nullptr);
  if (window_ == nullptr) return false;
  SetPropW(window_, kHandlerProp, this);
  static_proc_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
      window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CSilentMsgHanlder::WindowProc)));
  HICON big = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kWindowIconResource),
                                            IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
  HICON small = static_cast<HICON>(
      LoadImageW(instance, MAKEINTRESOURCEW(kWindowIconResource), IMAGE_ICON,
                 GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_SHARED));
  if (big != nullptr) SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  if (small != nullptr)
    SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));

  icons_[0] = LoadSmallIcon(kTrayIconResource);
  icons_[1] = LoadSmallIcon(kTrayIconBlinkResource);
  tray_.cbSize = TrayRecordSize();
  tray_.hWnd = window_;
  tray_.uID = kTrayIconId;
  tray_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  tray_.uCallbackMessage = kTrayCallbackMessage;
  tray_.hIcon = icons_[0];
  std::wstring tip = FitText(Config().GetText(L"ID_UPDATE_PROMPT"), ARRAYSIZE(tray_.szTip));
  wcscpy_s(tray_.szTip, tip.c_str());
  tray_.uTimeout = kBalloonTimeoutMs;
  std::wstring balloon_title = FitText(Config().GetText(L"title"), ARRAYSIZE(tray_.szInfoTitle));
  wcscpy_s(tray_.szInfoTitle, balloon_title.c_str());
  return true;
}

bool CSilentMsgHanlder::Run() {
  if (window_ == nullptr) return false;
  if (SilentUpgradeRuns()) {
    MarkProductForUpgradeNotice(TheProductInfo().product_folder);
    AddTrayIcon();
    SetTimer(window_, kBlinkTimer, kBlinkMs, nullptr);
  }
  PumpMessagesUntilQuit();
  return true;
}

LRESULT CALLBACK CSilentMsgHanlder::WindowProc(HWND window, UINT message, WPARAM wparam,
                                               LPARAM lparam) {
  auto* self = static_cast<CSilentMsgHanlder*>(GetPropW(window, kHandlerProp));
  if (self == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  bool handled = true;
  LRESULT result = self->ProcessWindowMessage(window, message, wparam, lparam, handled);
  if (handled) return result;
  return CallWindowProcW(self->static_proc_, window, message, wparam, lparam);
}

LRESULT CSilentMsgHanlder::ProcessWindowMessage(HWND, UINT message, WPARAM wparam, LPARAM lparam,
                                                bool& handled) {
  handled = true;
  switch (message) {
    case WM_QUERYENDSESSION:
      return OnQueryEndSession(lparam);
    case kSilentEndSessionNotice:
      OnEndSessionNotice(wparam == 1);
      return 0;
    case kSilentInstallOver:
      OnInstallOver();
      return 0;
    case WM_TIMER:
      if (wparam == kBlinkTimer) {
        OnBlinkTimer();
        return 0;
      }
      if (wparam == kLingerTimer) {
        KillTimer(window_, kLingerTimer);
        PostQuitMessage(0);
        return 0;
      }
      break;
    default:
      break;
  }
  handled = false;
  return 0;
}

LRESULT CSilentMsgHanlder::OnQueryEndSession(LPARAM lparam) {
  // Once the install is over nothing is at risk: the few seconds the window
  // stays for its last balloon must not hold the session up.
  if (!SilentUpgradeRuns() || install_over_) return TRUE;
  const bool logoff = (static_cast<DWORD>(lparam) & ENDSESSION_LOGOFF) != 0;
  if (!shutdown_blocked_) {
    // A system that cannot show the reason still has the session end refused.
    if (IsVistaOrLater())
      CreateShutdownBlockReason(window_, Config().GetText(EndSessionTextKey(logoff)).c_str());
    shutdown_blocked_ = true;
  }
  PostMessageW(window_, kSilentEndSessionNotice, logoff ? 1 : 0, 0);
  return FALSE;
}

void CSilentMsgHanlder::OnEndSessionNotice(bool logoff) {
  const wchar_t* key = EndSessionTextKey(logoff);
  if (IsVistaOrLater()) {
    ShowBalloon(key);
    return;
  }
  // Older systems show no reason beside a refused session end: tell the user
  // in a box, one at a time.
  if (notice_box_open_) return;
  notice_box_open_ = true;
  // The skin's images need GDI+, which the silent path does not keep running;
  // the box speaks the language the install chose.
  const bool gdiplus = StartGdiPlus();
  SwitchLanguage(Config().language);
  ShowConfigMessage(nullptr, key, kBoxOk);
  if (gdiplus) StopGdiPlus();
  notice_box_open_ = false;
}

void CSilentMsgHanlder::OnInstallOver() {
  install_over_ = true;
  KillTimer(window_, kBlinkTimer);
  if (shutdown_blocked_) {
    ReleaseShutdownBlock();
    ShowBalloon(L"ID_UPDATE_PROMPT_DONE");
  }
  SetTimer(window_, kLingerTimer, kLingerMs, nullptr);
}

void CSilentMsgHanlder::OnBlinkTimer() {
  KillTimer(window_, kBlinkTimer);
  if (tray_added_) {
    blink_on_ = !blink_on_;
    NOTIFYICONDATAW change = tray_;
    change.uFlags = NIF_ICON;
    change.hIcon = icons_[blink_on_ ? 1 : 0];
    Shell_NotifyIconW(NIM_MODIFY, &change);
  }
  SetTimer(window_, kBlinkTimer, kBlinkMs, nullptr);
}

void CSilentMsgHanlder::ShowBalloon(const wchar_t* text_key) {
  if (!tray_added_) return;
  NOTIFYICONDATAW balloon = tray_;
  balloon.uFlags = NIF_INFO;
  balloon.dwInfoFlags = NIIF_INFO;
  std::wstring text = FitText(Config().GetText(text_key), ARRAYSIZE(balloon.szInfo));
  wcscpy_s(balloon.szInfo, text.c_str());
  if (Shell_NotifyIconW(NIM_MODIFY, &balloon)) balloons_.push_back(text);
}

void CSilentMsgHanlder::AddTrayIcon() {
  if (tray_added_) return;
  tray_added_ = Shell_NotifyIconW(NIM_ADD, &tray_) != FALSE;
}

void CSilentMsgHanlder::RemoveTrayIcon() {
  if (!tray_added_) return;
  NOTIFYICONDATAW gone = tray_;
  gone.uFlags = 0;
  Shell_NotifyIconW(NIM_DELETE, &gone);
  tray_added_ = false;
}

void CSilentMsgHanlder::ReleaseShutdownBlock() {
  if (!shutdown_blocked_) return;
  shutdown_blocked_ = false;
  if (IsVistaOrLater()) DestroyShutdownBlockReason(window_);
}

void CSilentMsgHanlder::Destroy() {
  if (window_ == nullptr) return;
  RemoveTrayIcon();
  ReleaseShutdownBlock();
  for (HICON& icon : icons_) {
    if (icon != nullptr) DestroyIcon(icon);
    icon = nullptr;
  }
  KillTimer(window_, kBlinkTimer);
  KillTimer(window_, kLingerTimer);
  SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(static_proc_));
  RemovePropW(window_, kHandlerProp);
  DestroyWindow(window_);
  window_ = nullptr;
}

}  // namespace norvale
