// Out-of-context accessibility events gathered from this thread's queue.
#include "ui/win_event_recorder.h"

#include <oleacc.h>

namespace norvale::test {

namespace {

// The hook's callback carries no context: the records of this thread's recorder.
thread_local std::vector<WinEventRecord>* g_records = nullptr;

}  // namespace

// The callback has no context, so the records' address is kept in a thread_local. Only events from
// process pid are hooked, from any of its threads (thread 0).
WinEventRecorder::WinEventRecorder(DWORD pid) {
  g_records = &records_;
  // From the system events (an alert, a dialog's start) to the objects' changes.
  hook_ = SetWinEventHook(EVENT_SYSTEM_SOUND, EVENT_OBJECT_VALUECHANGE, nullptr, &OnEvent, pid, 0,
                          WINEVENT_OUTOFCONTEXT);
}

WinEventRecorder::~WinEventRecorder() {
  if (hook_) UnhookWinEvent(hook_);
  // The global is cleared only if it still points here, so a newer recorder on the same thread
  // keeps receiving events.
  if (g_records == &records_) g_records = nullptr;
}

void CALLBACK WinEventRecorder::OnEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object,
                                        LONG child, DWORD, DWORD) {
  // Events arriving after the recorder is gone are dropped.
  if (g_records) g_records->push_back({event, window, object, child});
}

// A child of 0 matches any event on an element inside the window's client object, but not on the
// window itself; any other value must match exactly.
bool WinEventRecorder::Seen(DWORD event, HWND window, LONG child) const {
  for (const WinEventRecord& record : records_) {
    if (record.event == event && record.window == window && record.object == OBJID_CLIENT &&
        (child == 0 ? record.child != CHILDID_SELF : record.child == child))
      return true;
  }
  return false;
}

template <typename Match>
bool WinEventRecorder::Deliver(Match seen, DWORD limit_ms) {
  const DWORD start = GetTickCount();
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    if (seen()) return true;
    // Unsigned subtraction keeps the elapsed time right across a GetTickCount wrap.
    const DWORD waited = GetTickCount() - start;
    if (waited >= limit_ms) return false;
    // The wait sleeps until new input arrives or the remaining time runs out, then the loop drains
    // and checks again.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, limit_ms - waited, QS_ALLINPUT);
  }
}

bool WinEventRecorder::WaitFor(DWORD event, HWND window, LONG child, DWORD limit_ms) {
  return Deliver([&] { return Seen(event, window, child); }, limit_ms);
}

bool WinEventRecorder::WaitForWindow(DWORD event, HWND window, DWORD limit_ms) {
  // Matches an event on the window's own client object (CHILDID_SELF), not on its children.
  return Deliver(
      [&] {
        for (const WinEventRecord& record : records_)
          if (record.event == event && record.window == window &&
              record.object == OBJID_CLIENT && record.child == CHILDID_SELF)
            return true;
        return false;
      },
      limit_ms);
}

bool WinEventRecorder::WaitForAny(HWND window, DWORD limit_ms) {
  // Matches any event on any child element of the window's client object.
  return Deliver(
      [&] {
        for (const WinEventRecord& record : records_)
          if (record.window == window && record.object == OBJID_CLIENT &&
              record.child != CHILDID_SELF)
            return true;
        return false;
      },
      limit_ms);
}

}  // namespace norvale::test
