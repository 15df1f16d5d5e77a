// The finish step of an interactive install on a thread of its own: it waits
// for the installed product to get ready (up to seconds), and meanwhile the
// window must keep answering, a screen reader's questions included. The
// step's questions (the restart question) still show on the window's thread.
#pragma once

#include <windows.h>

#include "common/unique_handle.h"

namespace norvale {

// Sent by the finish thread to the window; the window answers it with
// AnswerFinishQuestion(lParam).
constexpr UINT kFinishQuestionMessage = WM_APP + 41;
// Posted to the window when the finish step is over.
constexpr UINT kFinishDoneMessage = WM_APP + 42;

class CBackgroundFinish {
 public:
  CBackgroundFinish() = default;
  CBackgroundFinish(const CBackgroundFinish&) = delete;
  CBackgroundFinish& operator=(const CBackgroundFinish&) = delete;
  // Waits for a step still running: by then the window is gone, so its
  // questions fail at once instead of waiting for this thread.
  ~CBackgroundFinish() { Join(); }

  // Starts the step for `window`; false when no thread could be made (the
  // caller then finishes on its own thread).
  bool Start(HWND window);
  void Join();

 private:
  static DWORD WINAPI Run(void* param);

  HWND window_ = nullptr;
  UniqueHandle thread_;
};

// The window's thread answers a question of the finish thread.
LRESULT AnswerFinishQuestion(LPARAM question);

}  // namespace norvale
