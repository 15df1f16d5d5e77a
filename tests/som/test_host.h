// A real host window for the toolkit's window tests: its message map offers
// every message to the element manager first, paints a plain background and
// records the commands its elements send.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "som/som_manager.h"
#include "som/som_window.h"

namespace norvale::test {

constexpr COLORREF kHostBackground = RGB(10, 200, 30);

class TestHost : public CWindowImpl<TestHost>, public CSomWndManager {
 public:
  static const wchar_t* ClassName() { return L"VXNorvaleSomTestHost"; }

  struct Command {
    UINT id;
    WORD code;
    CSomWnd* sender;
  };

  HWND CreateAt(int x, int y, int cx, int cy) {
    RECT rect = {x, y, x + cx, y + cy};
    HWND hwnd = Create(nullptr, rect, L"som test", WS_POPUP | WS_VISIBLE, 0);
    if (hwnd) UpdateWindow(hwnd);
    return hwnd;
  }

  void PaintBackground(HDC hdc, const RECT* rect) override {
    HBRUSH brush = CreateSolidBrush(kHostBackground);
    RECT area = *rect;
    FillRect(hdc, &area, brush);
    DeleteObject(brush);
  }

  bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam,
                            LRESULT& result) override {
    if (ProcessMessage(hwnd, msg, wparam, lparam, result)) return true;
    if (msg == WM_COMMAND) {
      commands.push_back({LOWORD(wparam), HIWORD(wparam), reinterpret_cast<CSomWnd*>(lparam)});
      if (on_command) on_command(commands.back());
      result = 0;
      return true;
    }
    if (msg == WM_WINDOWPOSCHANGED && on_moved) on_moved();
    return false;
  }

  std::vector<Command> commands;
  std::function<void(const Command&)> on_command;
  std::function<void()> on_moved;
};

// Sends a mouse message with a client point, as the system would post it.
inline void Mouse(HWND hwnd, UINT msg, int x, int y) {
  SendMessageW(hwnd, msg, msg == WM_MOUSEMOVE ? 0 : MK_LBUTTON, MAKELPARAM(x, y));
}

// Dispatches what is queued for a while (timers run meanwhile).
inline void PumpFor(DWORD ms) {
  const DWORD end = GetTickCount() + ms;
  while (static_cast<LONG>(end - GetTickCount()) > 0) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, end - GetTickCount(), QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

}  // namespace norvale::test
