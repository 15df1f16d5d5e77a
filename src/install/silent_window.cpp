// The hidden window pumped on the main thread during a silent install.
#include "install/silent_window.h"

#include "install/worker_thread.h"

namespace norvale {
namespace {

constexpr wchar_t kSilentWindowClass[] = L"VXNorvaleSilentInstallWindow";
constexpr UINT kInstallOver = WM_USER + 2;

std::unique_ptr<ISilentMessageWindow> MakeHiddenWindow() {
  return std::make_unique<CHiddenSilentWindow>();
}

// A function-local static, so the hidden window stays the default until SetSilentWindowFactory
// replaces it.
SilentWindowFactory& Factory() {
  static SilentWindowFactory factory = &MakeHiddenWindow;
  return factory;
}

}  // namespace

void SetSilentWindowFactory(SilentWindowFactory factory) {
  // A null factory restores MakeHiddenWindow, so Factory() never holds null when MakeSilentWindow
  // calls it.
  Factory() = factory != nullptr ? factory : &MakeHiddenWindow;
}

std::unique_ptr<ISilentMessageWindow> MakeSilentWindow() { return Factory()(); }

CHiddenSilentWindow::~CHiddenSilentWindow() {
  if (window_ != nullptr) DestroyWindow(window_);
}

LRESULT CALLBACK CHiddenSilentWindow::WindowProc(HWND window, UINT message, WPARAM wparam,
                                                 LPARAM lparam) {
  // kInstallOver posts WM_QUIT, which ends PumpMessagesUntilQuit in Run; every other message gets
  // default handling.
  if (message == kInstallOver) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

bool CHiddenSilentWindow::Create() {
  // Creating twice keeps the first window.
  if (window_ != nullptr) return true;
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = &CHiddenSilentWindow::WindowProc;
  wc.hInstance = instance;
  wc.lpszClassName = kSilentWindowClass;
  // ERROR_CLASS_ALREADY_EXISTS is tolerated because the class stays registered after an earlier
  // window of this process is destroyed.
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  // Never shown, and needs no display: a message-only window.
  window_ = CreateWindowExW(WS_EX_WINDOWEDGE, kSilentWindowClass, L"Norvale Vanta Security",
                            WS_POPUP, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, this);
  return window_ != nullptr;
}

bool CHiddenSilentWindow::Run() {
  PumpMessagesUntilQuit();
  // Run reports true however the loop ended.
  return true;
}

}  // namespace norvale
