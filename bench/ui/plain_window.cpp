// The floor for the first-paint benchmark: one plain window of the main
// window's size, centred, painted in one known colour, ended by WM_CLOSE.
// With /hidden the window is never shown: the benchmark keeps such a copy
// running so that Wine's desktop process stays up between the runs, as a
// Windows desktop does, instead of starting again inside one of them.
#include <windows.h>

#include <cwchar>

namespace {

constexpr int kWidth = 552;
constexpr int kHeight = 434;
constexpr COLORREF kColour = RGB(0x1E, 0x88, 0xE5);

LRESULT CALLBACK PlainProc(HWND window, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      HBRUSH brush = CreateSolidBrush(kColour);
      FillRect(dc, &paint.rcPaint, brush);
      DeleteObject(brush);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, msg, wparam, lparam);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, wchar_t* command_line, int show) {
  WNDCLASSW window_class = {};
  window_class.lpfnWndProc = PlainProc;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.lpszClassName = L"FirstPaintPlainWindow";
  if (!RegisterClassW(&window_class)) return 1;
  const int x = (GetSystemMetrics(SM_CXSCREEN) - kWidth) / 2;
  const int y = (GetSystemMetrics(SM_CYSCREEN) - kHeight) / 2;
  HWND window = CreateWindowExW(WS_EX_APPWINDOW, window_class.lpszClassName, L"Plain window",
                                WS_POPUP, x, y, kWidth, kHeight, nullptr, nullptr, instance, nullptr);
  if (!window) return 1;
  if (wcscmp(command_line, L"/hidden") != 0) {
    ShowWindow(window, show);
    UpdateWindow(window);
  }
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}
