// The worker thread's routine, its message-only window and the stop request.
#include "install/procedure/worker_thread.h"

#include <objbase.h>

namespace norvale {
namespace {

bool RegisterWorkerWindowClass(WNDPROC window_proc) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW existing = {};
  existing.cbSize = sizeof(existing);
  if (GetClassInfoExW(instance, kWorkerWindowClass, &existing)) return true;
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = window_proc;
  wc.hInstance = instance;
  wc.lpszClassName = kWorkerWindowClass;
  // Two workers may register at once; the loser sees the class already there.
  return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

void PumpMessagesUntilQuit() {
  MSG msg;
  for (;;) {
    BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) break;
    if (got == -1) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

bool CWorkerThreadCore::StartThread() {
  if (thread_) return true;
  ready_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!ready_) return false;
  DWORD id = 0;
  thread_.reset(CreateThread(nullptr, 0, &CWorkerThreadCore::ThreadRoutine, this, 0, &id));
  if (!thread_) {
    ready_.reset();
    return false;
  }
  thread_id_ = id;
  return true;
}

bool CWorkerThreadCore::StopThread(DWORD timeout) {
  if (!thread_) return true;
  const DWORD started = GetTickCount();
  HANDLE waits[2] = {ready_.get(), thread_.get()};
  if (WaitForMultipleObjects(2, waits, FALSE, timeout) == WAIT_OBJECT_0) {
    HWND window = window_.load();
    if (window != nullptr && !PostMessageW(window, WM_QUIT, 0, 0)) {
      Sleep(100);
      PostMessageW(window, WM_QUIT, 0, 0);
    }
    DWORD rest = timeout;
    if (timeout != INFINITE) {
      DWORD spent = GetTickCount() - started;
      rest = spent >= timeout ? 0 : timeout - spent;
    }
    WaitForSingleObject(thread_.get(), rest);
  }
  // A worker still running keeps its thread and event handles (it signals
  // the event itself): closing them now would let a reused handle value be
  // signalled, and a later stop could no longer reach the worker.
  if (WaitForSingleObject(thread_.get(), 0) != WAIT_OBJECT_0) return false;
  thread_.reset();
  ready_.reset();
  thread_id_ = 0;
  return true;
}

HWND CWorkerThreadCore::WaitForWindow(DWORD timeout) {
  if (!ready_) return window_.load();
  HANDLE waits[2] = {ready_.get(), thread_.get()};
  WaitForMultipleObjects(2, waits, FALSE, timeout);
  return window_.load();
}

LRESULT CALLBACK CWorkerThreadCore::StaticWindowProc(HWND window, UINT message, WPARAM wparam,
                                                     LPARAM lparam) {
  auto* self = reinterpret_cast<CWorkerThreadCore*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    self = static_cast<CWorkerThreadCore*>(create->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->window_.store(window);
    // The queue exists now: requests posted from here on are kept.
    SetEvent(self->ready_.get());
  }
  if (self == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  bool handled = true;
  LRESULT result = self->ProcessWindowMessage(window, message, wparam, lparam, handled);
  if (!handled) result = DefWindowProcW(window, message, wparam, lparam);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    self->window_.store(nullptr);
    self->OnFinalMessage(window);
  }
  return result;
}

DWORD WINAPI CWorkerThreadCore::ThreadRoutine(void* param) {
  static_cast<CWorkerThreadCore*>(param)->RunWorker();
  return 0;
}

void CWorkerThreadCore::RunWorker() {
  // Whatever happens below, a waiting owner must not wait forever.
  HANDLE ready = ready_.get();
  ScopeExit signal_ready([ready] { SetEvent(ready); });
  HRESULT com = CoInitialize(nullptr);
  if (RegisterWorkerWindowClass(GetWindowProc()) && OnThreadStart() != 0) {
    HWND window = CreateWindowExW(0, kWorkerWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                  nullptr, GetModuleHandleW(nullptr), this);
    if (window != nullptr) {
      PumpMessagesUntilQuit();
      OnThreadEnd();
      DestroyWindow(window);
    }
  }
  if (SUCCEEDED(com)) CoUninitialize();
}

}  // namespace norvale
