// Window base and message loop of the toolkit's hosts.
#include "som/som_window.h"

#include <algorithm>

namespace norvale {
namespace {
// Each thread's current loop; the thread's earlier loops are chained through previous_.
thread_local CMessageLoop* t_loop = nullptr;
}  // namespace

// Constructing pushes and destroying pops, so loops on one thread must end in the reverse order of
// their creation for ForThisThread to stay right.
CMessageLoop::CMessageLoop() : previous_(t_loop) { t_loop = this; }

CMessageLoop::~CMessageLoop() { t_loop = previous_; }

CMessageLoop* CMessageLoop::ForThisThread() { return t_loop; }

void CMessageLoop::AddMessageFilter(CMessageFilter* filter) { filters_.push_back(filter); }

void CMessageLoop::RemoveMessageFilter(CMessageFilter* filter) {
  filters_.erase(std::remove(filters_.begin(), filters_.end(), filter), filters_.end());
}

bool CMessageLoop::PreTranslate(MSG* msg) {
  // A filter may remove itself (or another) while handling the message: walk a copy
  // and skip filters that are gone by the time their turn comes.
  const std::vector<CMessageFilter*> filters = filters_;
  // Walked backwards, so the filter added last sees the message first; the first one to return
  // true keeps it from the rest.
  for (auto it = filters.rbegin(); it != filters.rend(); ++it) {
    if (std::find(filters_.begin(), filters_.end(), *it) == filters_.end()) continue;
    if ((*it)->PreTranslateMessage(msg)) return true;
  }
  return false;
}

int CMessageLoop::Run() {
  MSG msg;
  for (;;) {
    // GetMessageW gives 0 for WM_QUIT, whose wParam carries the exit code, and -1 on failure.
    BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) return static_cast<int>(msg.wParam);
    if (got == -1) return -1;
    if (PreTranslate(&msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

CWindowBase::~CWindowBase() {
  // An object going away under a live window must not be called again.
  if (m_hWnd) {
    // Clearing the stored pointer first makes WindowProc hand the messages of the destruction to
    // DefWindowProcW.
    SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, 0);
    ::DestroyWindow(m_hWnd);
  }
}

BOOL CWindowBase::DestroyWindow() { return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE; }

bool CWindowBase::RegisterClassOnce(const wchar_t* name, HBRUSH background, UINT style) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW existing = {sizeof(existing)};
  // A class already registered counts as success and keeps the background and style it was first
  // registered with.
  if (GetClassInfoExW(instance, name, &existing)) return true;
  WNDCLASSEXW wc = {sizeof(wc)};
  wc.style = style;
  wc.lpfnWndProc = &CWindowBase::WindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  wc.hbrBackground = background;
  wc.lpszClassName = name;
  return RegisterClassExW(&wc) != 0;
}

HWND CWindowBase::CreateOfClass(const wchar_t* class_name, HWND parent, const RECT& rect,
                                const wchar_t* title, DWORD style, DWORD ex_style) {
  if (m_hWnd) return nullptr;
  // Passing this as the creation parameter is what lets WindowProc bind the object at WM_NCCREATE.
  return CreateWindowExW(ex_style, class_name, title ? title : L"", style, rect.left, rect.top,
                         rect.right - rect.left, rect.bottom - rect.top, parent, nullptr,
                         GetModuleHandleW(nullptr), this);
}

LRESULT CALLBACK CWindowBase::WindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    auto* self = static_cast<CWindowBase*>(create->lpCreateParams);
    self->m_hWnd = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<CWindowBase*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // Messages before WM_NCCREATE, or after the object was detached, find no pointer and get default
  // handling.
  if (!self) return DefWindowProcW(hwnd, msg, wparam, lparam);
  LRESULT result = 0;
  bool handled = self->ProcessWindowMessage(hwnd, msg, wparam, lparam, result);
  if (!handled) result = DefWindowProcW(hwnd, msg, wparam, lparam);
  // Nothing touches the object after OnFinalMessage, and the handle is cleared before it, so the
  // destructor will not destroy the window again.
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    self->m_hWnd = nullptr;
    self->OnFinalMessage(hwnd);
  }
  return result;
}

}  // namespace norvale
