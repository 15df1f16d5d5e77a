// Instance mutex and window activation.
#include "startup/single_instance.h"

namespace norvale {
namespace {

using AttachConsoleFn = BOOL(WINAPI*)(DWORD);

// Attaches to the console of the foreground window's process so that this
// process may take the foreground.
bool ActivateThroughConsole(HWND window, HWND foreground) {
  // AttachConsole is looked up at run time; without it the attempt fails.
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  auto attach = reinterpret_cast<AttachConsoleFn>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "AttachConsole")));
  if (!attach) return false;
  DWORD process = 0;
  GetWindowThreadProcessId(foreground, &process);
  // Fails when the foreground process has no console, or this process already has one.
  if (!attach(process)) return false;
  bool ok = SetForegroundWindow(window) != FALSE;
  SetActiveWindow(window);
  SetFocus(window);
  // The console is detached again whether or not the window came to the front.
  FreeConsole();
  return ok;
}

bool TryActivate(HWND window) {
  // Fails when this process may not hand the foreground on, and then the Alt-key path in
  // ActivateWindow is tried.
  if (!AllowSetForegroundWindow(GetCurrentProcessId())) return false;
  HWND foreground = GetForegroundWindow();
  if (foreground == window) return true;
  DWORD own_thread = GetCurrentThreadId();
  DWORD foreground_thread = foreground ? GetWindowThreadProcessId(foreground, nullptr) : 0;
  // When this thread already owns the foreground window, the direct call is allowed.
  if (foreground_thread == own_thread) return SetForegroundWindow(window) != FALSE;
  // Joining the foreground thread's input queue lets SetForegroundWindow pass the lock; the queues
  // are separated again at the end only if the join succeeded.
  bool attached = foreground_thread != 0 &&
                  AttachThreadInput(own_thread, foreground_thread, TRUE) != FALSE;
  bool ok = SetForegroundWindow(window) != FALSE;
  if (ok)
    SetActiveWindow(window);
  else
    ok = ActivateThroughConsole(window, foreground);
  if (attached) AttachThreadInput(own_thread, foreground_thread, FALSE);
  return ok;
}

void SendAltKey(DWORD flags) {
  INPUT input = {};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = VK_MENU;
  // The flags arrive as 0 for the press and KEYEVENTF_KEYUP for the release.
  input.ki.dwFlags = KEYEVENTF_EXTENDEDKEY | flags;
  SendInput(1, &input, sizeof(input));
}

}  // namespace

bool AcquireInstanceMutex(UniqueHandle* mutex) {
  mutex->reset(CreateMutexW(nullptr, TRUE, kInstanceMutexName));
  // GetLastError is read right after CreateMutexW: ERROR_ALREADY_EXISTS means another installer
  // made the mutex, yet the handle is still kept in `mutex`.
  return mutex->valid() && GetLastError() != ERROR_ALREADY_EXISTS;
}

void ActivateWindow(HWND window) {
  if (TryActivate(window)) return;
  // The foreground lock lifts for a process that just received input.
  if (GetAsyncKeyState(VK_MENU) & 0x8000) return;
  // A press and release of Alt around the call count as input received by this process.
  SendAltKey(0);
  SetForegroundWindow(window);
  SendAltKey(KEYEVENTF_KEYUP);
}

}  // namespace norvale
