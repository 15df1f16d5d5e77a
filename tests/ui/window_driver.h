// Drives another process's windows like a person at the screen would: finds
// them, clicks and types with real input events, and reads pixels back.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "common/unique_handle.h"

namespace norvale::test {

struct StartedProgram {
  UniqueHandle process;
  DWORD pid = 0;
};

// Starts a program with `arguments` (the command line is the quoted program,
// then the arguments); no process when it could not start.
StartedProgram StartProgram(const std::wstring& program, const std::wstring& arguments);

// The process's exit code once it ended within `limit_ms`; nothing otherwise.
std::optional<DWORD> WaitForExit(HANDLE process, DWORD limit_ms);

// The top-level windows of a process, of a class (null: any).
std::vector<HWND> WindowsOf(DWORD pid, const wchar_t* class_name);

// A visible top-level window of that class (null: any) of the process, or null.
HWND VisibleWindowOf(DWORD pid, const wchar_t* class_name);

// Waits until a visible top-level window of that class belongs to the
// process; null when none appeared within the limit or the process ended.
HWND WaitForVisibleWindow(const StartedProgram& program, const wchar_t* class_name,
                          DWORD limit_ms);

// A program with its main window, once it shows and (with a shadow class)
// its shadow has appeared, so its first frame is whole. Nothing brings it to
// the front: keys reach it only when it took the keyboard itself.
struct WindowSession {
  StartedProgram program;
  HWND main = nullptr;  // null when no window of the class appeared in time
};
WindowSession StartShown(const std::wstring& program, const wchar_t* class_name,
                         const wchar_t* shadow_class, DWORD limit_ms);

// Waits until `done` holds, checking every 50 ms; its last answer.
template <typename Check>
bool WaitUntil(Check done, DWORD limit_ms) {
  for (DWORD waited = 0;; waited += 50) {
    if (done()) return true;
    if (waited >= limit_ms) return false;
    Sleep(50);
  }
}

// A left click at a screen point, or at a point of a window's client area.
void ClickAt(POINT screen);
void ClickClient(HWND window, int x, int y);
// A key press and release.
void PressKey(WORD virtual_key);
// A key pressed while a modifier (VK_SHIFT, VK_MENU) is held.
void PressChord(WORD modifier, WORD virtual_key);
// One half of a key press: held down, or let go.
void SendKey(WORD virtual_key, bool release);

// The colour of a screen pixel, and of a pixel of a window's client area.
COLORREF ScreenPixel(POINT screen);
COLORREF ClientPixel(HWND window, int x, int y);
// The pixels of a rectangle of a window's client area as the screen shows
// them, row by row; empty when they could not be read.
std::vector<COLORREF> ClientPixels(HWND window, const RECT& client_rect);

RECT WindowFrame(HWND window);
RECT ClientRectOnScreen(HWND window);

}  // namespace norvale::test
