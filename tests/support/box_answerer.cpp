// Finding this process's dialog boxes and answering them with the mouse.
#include "support/box_answerer.h"

namespace norvale::test {
namespace {

constexpr DWORD kPollMs = 50;

BOOL CALLBACK FindOne(HWND window, LPARAM found) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  wchar_t kind[16] = {};
  GetClassNameW(window, kind, 16);
  if (pid != GetCurrentProcessId() || wcscmp(kind, L"#32770") != 0 || !IsWindowVisible(window))
    return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

}  // namespace

HWND FindShownDialog() {
  HWND found = nullptr;
  EnumWindows(&FindOne, reinterpret_cast<LPARAM>(&found));
  return found;
}

void ClickAt(HWND window, POINT client_point) {
  POINT screen = client_point;
  ClientToScreen(window, &screen);
  SetCursorPos(screen.x, screen.y);
  const LPARAM at = MAKELPARAM(client_point.x, client_point.y);
  PostMessageW(window, WM_MOUSEMOVE, 0, at);
  PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(window, WM_LBUTTONUP, 0, at);
}

void CloseBox(HWND window) { PostMessageW(window, WM_CLOSE, 0, 0); }

BoxAnswerer::BoxAnswerer(std::function<void(HWND)> answer)
    : answer_(std::move(answer)), thread_([this] { Watch(); }) {}

BoxAnswerer::~BoxAnswerer() {
  stop_ = true;
  thread_.join();
}

void BoxAnswerer::Watch() {
  while (!stop_) {
    HWND box = FindShownDialog();
    if (box == nullptr) {
      Sleep(kPollMs);
      continue;
    }
    // A message round trip: the box's thread is done with everything it
    // did before showing it, and what it wrote is seen here.
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(box, WM_NULL, 0, 0, SMTO_BLOCK, 5000, &ignored);
    // Counted first: the answer may end the box, and with it the wait of
    // the code that showed it.
    ++answered_;
    answer_(box);
    while (!stop_ && IsWindow(box) && IsWindowVisible(box)) Sleep(kPollMs);
  }
}

}  // namespace norvale::test
