// A worker thread that owns a hidden message-only window and runs its own
// message loop: the owner talks to it only by posting to that window.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <atomic>

#include "common/unique_handle.h"

namespace norvale {

// The window-class name shared by every worker window of the process.
constexpr wchar_t kWorkerWindowClass[] = L"VXNorvaleWorkerWindow";

// Registers the worker window class once per process with the given window
// procedure; true when the class exists afterwards.
bool RegisterWorkerWindowClass(WNDPROC window_proc);

template <class T>
class CSomWorkerThread {
 public:
  CSomWorkerThread() = default;
  CSomWorkerThread(const CSomWorkerThread&) = delete;
  CSomWorkerThread& operator=(const CSomWorkerThread&) = delete;
  virtual ~CSomWorkerThread() = default;

  // Handles one message of the worker window; `handled` false passes it on to
  // the default window procedure.
  virtual LRESULT ProcessWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                       bool& handled) = 0;
  virtual WNDPROC GetWindowProc() { return &CSomWorkerThread::StaticWindowProc; }
  virtual void OnFinalMessage(HWND) {}
  // Runs on the worker before its window exists; 0 ends the thread.
  virtual int OnThreadStart() { return 1; }
  // Runs on the worker after its loop ended, before the window goes.
  virtual void OnThreadEnd() {}

  // Starts the worker. False when the thread or its ready event cannot be
  // created (the caller decides what that means for the run).
  bool StartThread() {
    if (thread_) return true;
    ready_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!ready_) return false;
    DWORD id = 0;
    thread_.reset(CreateThread(nullptr, 0, &CSomWorkerThread::ThreadRoutine, this, 0, &id));
    if (!thread_) {
      ready_.reset();
      return false;
    }
    thread_id_ = id;
    return true;
  }

  // Ends the worker's loop and waits up to `timeout` ms for the thread. The
  // stop request is sent only once the worker has its window (and so its
  // message queue) or has given up creating it, so it cannot get lost.
  // True when the worker has ended (or none was running).
  bool StopThread(DWORD timeout) {
    if (!thread_) return true;
    const DWORD started = GetTickCount();
    HANDLE waits[2] = {ready_.get(), thread_.get()};
    DWORD r = WaitForMultipleObjects(2, waits, FALSE, timeout);
    if (r == WAIT_OBJECT_0) {
      HWND window = window_.load();
      if (window != nullptr) {
        if (!PostMessageW(window, WM_QUIT, 0, 0)) {
          Sleep(100);
          PostMessageW(window, WM_QUIT, 0, 0);
        }
      }
      DWORD rest = timeout;
      if (timeout != INFINITE) {
        DWORD spent = GetTickCount() - started;
        rest = spent >= timeout ? 0 : timeout - spent;
      }
      WaitForSingleObject(thread_.get(), rest);
    }
    bool ended = WaitForSingleObject(thread_.get(), 0) == WAIT_OBJECT_0;
    thread_.reset();
    ready_.reset();
    thread_id_ = 0;
    return ended;
  }

  // Waits until the worker's window exists or the worker gave up; the window
  // handle then, null when there is none.
  HWND WaitForWindow(DWORD timeout) {
    if (!ready_) return window_.load();
    HANDLE waits[2] = {ready_.get(), thread_.get()};
    WaitForMultipleObjects(2, waits, FALSE, timeout);
    return window_.load();
  }

  HWND window() const { return window_.load(); }
  DWORD thread_id() const { return thread_id_; }
  bool thread_running() const {
    return thread_ && WaitForSingleObject(thread_.get(), 0) == WAIT_TIMEOUT;
  }

 protected:
  // The window finds its object once, on WM_NCCREATE, and keeps it in its user data.
  static LRESULT CALLBACK StaticWindowProc(HWND window, UINT message, WPARAM wparam,
                                           LPARAM lparam) {
    auto* self = reinterpret_cast<CSomWorkerThread*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_NCCREATE) {
      auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
      self = static_cast<CSomWorkerThread*>(create->lpCreateParams);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
      self->window_.store(window);
      // The queue exists now: requests posted from here on are kept.
      if (self->ready_) SetEvent(self->ready_.get());
    }
    if (self == nullptr) return DefWindowProcW(window, message, wparam, lparam);
    bool handled = true;
    LRESULT result = self->ProcessWindowMessage(window, message, wparam, lparam, handled);
    if (message == WM_NCDESTROY) {
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      self->window_.store(nullptr);
      self->OnFinalMessage(window);
    }
    if (!handled) result = DefWindowProcW(window, message, wparam, lparam);
    return result;
  }

 private:
  static DWORD WINAPI ThreadRoutine(void* param) {
    auto* self = static_cast<CSomWorkerThread*>(param);
    self->RunWorker();
    return 0;
  }

  void RunWorker() {
    // Whatever happens below, a waiting owner must not wait forever.
    ScopeExit signal_ready([this] {
      if (ready_) SetEvent(ready_.get());
    });
    HRESULT com = CoInitialize(nullptr);
    if (RegisterWorkerWindowClass(GetWindowProc()) && OnThreadStart() != 0) {
      HWND window = CreateWindowExW(0, kWorkerWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                    nullptr, GetModuleHandleW(nullptr), this);
      if (window != nullptr) {
        MSG msg;
        for (;;) {
          BOOL got = GetMessageW(&msg, nullptr, 0, 0);
          if (got == 0) break;
          if (got == -1) continue;
          TranslateMessage(&msg);
          DispatchMessageW(&msg);
        }
        OnThreadEnd();
        DestroyWindow(window);
      }
    }
    if (SUCCEEDED(com)) CoUninitialize();
  }

  UniqueHandle thread_;
  UniqueHandle ready_;  // manual reset: the window exists, or the worker gave up
  DWORD thread_id_ = 0;
  std::atomic<HWND> window_{nullptr};
};

}  // namespace norvale
