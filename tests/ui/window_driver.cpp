// Real input and screen reads for the window tests.
#include "ui/window_driver.h"

namespace norvale::test {
namespace {

// Passed to EnumWindows through its LPARAM: pid and class_name are the filters (a null class_name
// lets any class through), and found gathers the matching windows in the order the enumeration
// visits them.
struct Search {
  DWORD pid;
  const wchar_t* class_name;
  std::vector<HWND> found;
};

// Always returns TRUE so the enumeration visits every top-level window; a window is skipped when
// another process owns it or, with a class given, when its class name differs ignoring case.
BOOL CALLBACK Collect(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != search->pid) return TRUE;
  if (search->class_name) {
    wchar_t kind[64] = {};
    GetClassNameW(window, kind, 64);
    if (_wcsicmp(kind, search->class_name) != 0) return TRUE;
  }
  search->found.push_back(window);
  return TRUE;
}

void SendMouse(DWORD flags) {
  INPUT input = {};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flags;
  SendInput(1, &input, sizeof(input));
}

}  // namespace

StartedProgram StartProgram(const std::wstring& program, const std::wstring& arguments) {
  StartedProgram started;
  // The first token is the program in quotes, so a path with spaces stays one argument; with empty
  // arguments the line ends in a space. CreateProcessW may write into this buffer, which is why
  // data() is passed rather than c_str().
  std::wstring command = L"\"" + program + L"\" " + arguments;
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info = {};
  if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &info))
    return started;
  // The thread handle is never used and is closed at once; the process handle passes to the
  // UniqueHandle in started.
  CloseHandle(info.hThread);
  started.process.reset(info.hProcess);
  started.pid = info.dwProcessId;
  return started;
}

std::optional<DWORD> WaitForExit(HANDLE process, DWORD limit_ms) {
  // A timeout or a failed wait gives nullopt; the exit code is read only once the process handle
  // is signalled.
  if (WaitForSingleObject(process, limit_ms) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  if (!GetExitCodeProcess(process, &code)) return std::nullopt;
  return code;
}

std::vector<HWND> WindowsOf(DWORD pid, const wchar_t* class_name) {
  Search search{pid, class_name, {}};
  // EnumWindows lists top-level windows only, so child controls never appear in the result.
  EnumWindows(&Collect, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND VisibleWindowOf(DWORD pid, const wchar_t* class_name) {
  for (HWND window : WindowsOf(pid, class_name))
    if (IsWindowVisible(window)) return window;
  return nullptr;
}

HWND WaitForVisibleWindow(const StartedProgram& program, const wchar_t* class_name,
                          DWORD limit_ms) {
  HWND visible = nullptr;
  // Each check also tests the process without waiting, so a program that has already exited ends
  // the wait early with visible still null instead of using up the whole limit.
  WaitUntil(
      [&] {
        visible = VisibleWindowOf(program.pid, class_name);
        return visible != nullptr ||
               WaitForSingleObject(program.process.get(), 0) == WAIT_OBJECT_0;
      },
      limit_ms);
  return visible;
}

WindowSession StartShown(const std::wstring& program, const wchar_t* class_name,
                         const wchar_t* shadow_class, DWORD limit_ms) {
  WindowSession session;
  session.program = StartProgram(program, L"");
  // Without a process there is nothing to wait for; main stays null.
  if (!session.program.process) return session;
  session.main = WaitForVisibleWindow(session.program, class_name, limit_ms);
  // The window shows its shadow once its first paint is done: from then on a
  // person sees the whole window and may type. Nothing here brings it to the
  // front: it must take the keyboard itself.
  if (session.main && shadow_class) WaitForVisibleWindow(session.program, shadow_class, limit_ms);
  return session;
}

void ClickAt(POINT screen) {
  // The input below carries no coordinates, so the button events land wherever the cursor is;
  // moving it first puts them on this point. With the three 60 ms pauses a click takes about 180
  // ms.
  SetCursorPos(screen.x, screen.y);
  Sleep(60);
  SendMouse(MOUSEEVENTF_LEFTDOWN);
  Sleep(60);
  SendMouse(MOUSEEVENTF_LEFTUP);
  Sleep(60);
}

void ClickClient(HWND window, int x, int y) {
  POINT point = {x, y};
  // Client coordinates are turned into screen coordinates from where the window stands at the time
  // of the call.
  ClientToScreen(window, &point);
  ClickAt(point);
}

void PressKey(WORD virtual_key) {
  INPUT input[2] = {};
  // Event 0 keeps dwFlags 0 (key down) and event 1 is the release, both sent in one SendInput
  // call.
  input[0].type = input[1].type = INPUT_KEYBOARD;
  input[0].ki.wVk = input[1].ki.wVk = virtual_key;
  input[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, input, sizeof(INPUT));
  Sleep(80);
}

void PressChord(WORD modifier, WORD virtual_key) {
  INPUT input[4] = {};
  // The order is modifier down, key down, key up, modifier up; entries 2 and 3 are releases.
  // VK_SHIFT with VK_TAB gives Shift+Tab.
  const WORD keys[4] = {modifier, virtual_key, virtual_key, modifier};
  for (int i = 0; i < 4; ++i) {
    input[i].type = INPUT_KEYBOARD;
    input[i].ki.wVk = keys[i];
    if (i >= 2) input[i].ki.dwFlags = KEYEVENTF_KEYUP;
  }
  SendInput(4, input, sizeof(INPUT));
  Sleep(80);
}

// A key sent down stays held until a matching call with release true.
void SendKey(WORD virtual_key, bool release) {
  INPUT input = {};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = virtual_key;
  input.ki.dwFlags = release ? KEYEVENTF_KEYUP : 0;
  SendInput(1, &input, sizeof(INPUT));
  Sleep(80);
}

COLORREF ScreenPixel(POINT screen) {
  HDC dc = GetDC(nullptr);
  COLORREF colour = GetPixel(dc, screen.x, screen.y);
  ReleaseDC(nullptr, dc);
  return colour;
}

COLORREF ClientPixel(HWND window, int x, int y) {
  POINT point = {x, y};
  ClientToScreen(window, &point);
  return ScreenPixel(point);
}

std::vector<COLORREF> ClientPixels(HWND window, const RECT& client_rect) {
  RECT screen = client_rect;
  // The RECT is read as two POINTs, top-left and bottom-right, and both are mapped from client to
  // screen coordinates.
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&screen), 2);
  const int width = screen.right - screen.left, height = screen.bottom - screen.top;
  // An empty or inverted rectangle gives the same empty result as a failed read.
  if (width <= 0 || height <= 0) return {};
  // One copy of the whole rectangle: a screen read per pixel is a round trip
  // to the X server each.
  std::vector<COLORREF> pixels(static_cast<size_t>(width) * height);
  HDC screen_dc = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen_dc);
  HBITMAP bitmap = CreateCompatibleBitmap(screen_dc, width, height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  bool read = BitBlt(memory, 0, 0, width, height, screen_dc, screen.left, screen.top, SRCCOPY);
  // The bitmap is taken out of the memory DC before GetDIBits, which needs the bitmap not selected
  // into any DC.
  SelectObject(memory, old);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first
  info.bmiHeader.biPlanes = 1;
  // At 32 bits a row needs no padding, so each pixel fills exactly one COLORREF of the width times
  // height vector.
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  // GetDIBits returns the number of rows copied; anything short of height counts as a failure.
  read = read && GetDIBits(memory, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS) ==
                     height;
  // The GDI objects are freed on both paths before the result is checked.
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen_dc);
  if (!read) return {};
  // A 32-bit DIB row holds blue, green, red: as a number that is red in the
  // high byte, the other way round from a COLORREF.
  for (COLORREF& pixel : pixels) pixel = RGB(GetBValue(pixel), GetGValue(pixel), GetRValue(pixel));
  return pixels;
}

RECT WindowFrame(HWND window) {
  RECT frame = {};
  // Screen coordinates including the frame; if the call fails the rectangle stays all zero.
  GetWindowRect(window, &frame);
  return frame;
}

RECT ClientRectOnScreen(HWND window) {
  RECT client = {};
  // The client rectangle starts at 0,0 and is then mapped to screen coordinates.
  GetClientRect(window, &client);
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
  return client;
}

}  // namespace norvale::test
