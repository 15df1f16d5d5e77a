// Records the accessibility events (NotifyWinEvent) of another process, as a
// screen reader hears of focus, state, value and name changes.
#pragma once

#include <windows.h>

#include <vector>

namespace norvale::test {

struct WinEventRecord {
  DWORD event;
  HWND window;
  LONG object;
  LONG child;
};

// One per thread: the hook calls back on this thread's message queue.
class WinEventRecorder {
 public:
  explicit WinEventRecorder(DWORD pid);
  WinEventRecorder(const WinEventRecorder&) = delete;
  WinEventRecorder& operator=(const WinEventRecorder&) = delete;
  ~WinEventRecorder();

  bool hooked() const { return hook_ != nullptr; }
  // Delivers queued events until one on the window's client area matches
  // (child 0: any child) or the limit passes; it and all before it are kept.
  bool WaitFor(DWORD event, HWND window, LONG child, DWORD limit_ms);
  // The same for an event on the window's client area itself.
  bool WaitForWindow(DWORD event, HWND window, DWORD limit_ms);
  // Delivers queued events until any event on a child of the window's client
  // area is kept, or the limit passes.
  bool WaitForAny(HWND window, DWORD limit_ms);
  void Clear() { records_.clear(); }

 private:
  static void CALLBACK OnEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child,
                               DWORD, DWORD);
  bool Seen(DWORD event, HWND window, LONG child) const;
  template <typename Match>
  bool Deliver(Match seen, DWORD limit_ms);

  HWINEVENTHOOK hook_ = nullptr;
  std::vector<WinEventRecord> records_;
};

}  // namespace norvale::test
