// A worker thread that owns a hidden message-only window and runs its own
// message loop: the owner talks to it only by posting to that window.
#pragma once

#include <windows.h>

#include <atomic>

#include "common/unique_handle.h"

namespace norvale {

// The window-class name shared by every worker window of the process.
constexpr wchar_t kWorkerWindowClass[] = L"VXNorvaleWorkerWindow";

// Pumps this thread's messages until WM_QUIT.
void PumpMessagesUntilQuit();

// Everything of a worker that does not depend on the derived class, so that
// the one window class of the process serves every kind of worker.
class CWorkerThreadCore {
 public:
  CWorkerThreadCore() = default;
  CWorkerThreadCore(const CWorkerThreadCore&) = delete;
  CWorkerThreadCore& operator=(const CWorkerThreadCore&) = delete;
  virtual ~CWorkerThreadCore() = default;

  // Handles one message of the worker window; `handled` false passes it on to
  // the default window procedure.
  virtual LRESULT ProcessWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                       bool& handled) = 0;
  virtual WNDPROC GetWindowProc() { return &CWorkerThreadCore::StaticWindowProc; }
  virtual void OnFinalMessage(HWND) {}
  // Runs on the worker before its window exists; 0 ends the thread.
  virtual int OnThreadStart() { return 1; }
  // Runs on the worker after its loop ended, before the window goes.
  virtual void OnThreadEnd() {}

  // Starts the worker. False when the thread or its ready event cannot be
  // created (the caller decides what that means for the run).
  bool StartThread();

  // Ends the worker's loop and waits up to `timeout` ms for the thread. The
  // stop request is posted to the worker's window once that exists (and with
  // it the worker's message queue), or not at all when the worker gave up
  // creating it, so it cannot get lost. True when the worker has ended (or
  // none was running); false when the time ran out, and the worker is then
  // kept so that a later stop can end it.
  bool StopThread(DWORD timeout);

  // Waits until the worker's window exists or the worker gave up; the window
  // handle then, null when there is none.
  HWND WaitForWindow(DWORD timeout);

  HWND window() const { return window_.load(); }
  DWORD thread_id() const { return thread_id_; }

 protected:
  // The window finds its object once, on WM_NCCREATE, and keeps it in its user data.
  static LRESULT CALLBACK StaticWindowProc(HWND window, UINT message, WPARAM wparam,
                                           LPARAM lparam);

 private:
  static DWORD WINAPI ThreadRoutine(void* param);
  void RunWorker();

  UniqueHandle thread_;
  UniqueHandle ready_;  // manual reset: the window exists, or the worker gave up
  DWORD thread_id_ = 0;
  std::atomic<HWND> window_{nullptr};
};

// The base the install procedure derives from, named after the class it serves.
template <class T>
class CSomWorkerThread : public CWorkerThreadCore {};

}  // namespace norvale
