// Real input and screen reads for the window tests.
#include "ui/window_driver.h"

namespace norvale::test {
namespace {

struct Search {
  DWORD pid;
  const wchar_t* class_name;
  std::vector<HWND> found;
};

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
  std::wstring command = L"\"" + program + L"\" " + arguments;
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info = {};
  if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &info))
    return started;
  CloseHandle(info.hThread);
  started.process.reset(info.hProcess);
  started.pid = info.dwProcessId;
  return started;
}

std::optional<DWORD> WaitForExit(HANDLE process, DWORD limit_ms) {
  if (WaitForSingleObject(process, limit_ms) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  if (!GetExitCodeProcess(process, &code)) return std::nullopt;
  return code;
}

std::vector<HWND> WindowsOf(DWORD pid, const wchar_t* class_name) {
  Search search{pid, class_name, {}};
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
  WaitUntil(
      [&] {
        visible = VisibleWindowOf(program.pid, class_name);
        return visible != nullptr ||
               WaitForSingleObject(program.process.get(), 0) == WAIT_OBJECT_0;
      },
      limit_ms);
  return visible;
}

void ClickAt(POINT screen) {
  SetCursorPos(screen.x, screen.y);
  Sleep(60);
  SendMouse(MOUSEEVENTF_LEFTDOWN);
  Sleep(60);
  SendMouse(MOUSEEVENTF_LEFTUP);
  Sleep(60);
}

void ClickClient(HWND window, int x, int y) {
  POINT point = {x, y};
  ClientToScreen(window, &point);
  ClickAt(point);
}

void PressKey(WORD virtual_key) {
  INPUT input[2] = {};
  input[0].type = input[1].type = INPUT_KEYBOARD;
  input[0].ki.wVk = input[1].ki.wVk = virtual_key;
  input[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, input, sizeof(INPUT));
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

RECT WindowFrame(HWND window) {
  RECT frame = {};
  GetWindowRect(window, &frame);
  return frame;
}

RECT ClientRectOnScreen(HWND window) {
  RECT client = {};
  GetClientRect(window, &client);
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
  return client;
}

}  // namespace norvale::test
