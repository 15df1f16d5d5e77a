// A product program that records its command line. Started normally it ends
// at once with success. Started with "/resident" it stays running like the
// real program does, owning a window of its class (STANDIN_WINDOW_CLASS when
// the program has a known one), until that window is asked to close: the
// request is recorded as "<program>\tWM_CLOSE\t<wParam>\t<lParam>".
#include <windows.h>

#include "standin_program.h"
#include "standin_record.h"

namespace {

#ifdef STANDIN_WINDOW_CLASS
constexpr wchar_t kWindowClass[] = STANDIN_WINDOW_CLASS;
#else
constexpr wchar_t kWindowClass[] = L"VXNorvaleStandIn_" STANDIN_PROGRAM;
#endif

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CLOSE:
      norvale::standin::RecordCall(STANDIN_PROGRAM, L"WM_CLOSE",
                                   {norvale::standin::Arg(static_cast<long long>(wparam)),
                                    norvale::standin::Arg(static_cast<long long>(lparam))});
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

int RunResident(HINSTANCE instance) {
  WNDCLASSW window_class = {};
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = instance;
  window_class.lpszClassName = kWindowClass;
  if (!RegisterClassW(&window_class)) return 1;
  // A hidden top-level window: FindWindowW sees it, nobody else needs to.
  HWND window = CreateWindowExW(0, kWindowClass, STANDIN_PROGRAM, WS_OVERLAPPED, 0, 0, 0, 0,
                                nullptr, nullptr, instance, nullptr);
  if (!window) return 1;
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  norvale::standin::RecordProgramStart(STANDIN_PROGRAM);
  for (const auto& argument : norvale::standin::ProgramArguments())
    if (argument == L"/resident") return RunResident(instance);
  return 0;
}
