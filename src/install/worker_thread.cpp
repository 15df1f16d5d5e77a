// Registration of the window class behind every worker thread's message-only window.
#include "install/worker_thread.h"

namespace norvale {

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

}  // namespace norvale
