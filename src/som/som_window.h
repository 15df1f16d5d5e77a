// The small window base the toolkit's hosts are built on (mingw has no ATL or
// WTL): a window class template whose instance finds itself at WM_NCCREATE and
// routes messages to ProcessWindowMessage, and a message loop with a list of
// filters that see every queued message before it is dispatched.
#pragma once

#include <windows.h>

#include <vector>

namespace norvale {

class CMessageFilter {
 public:
  // True when the message was handled and must not be dispatched.
  virtual BOOL PreTranslateMessage(MSG* msg) = 0;

 protected:
  ~CMessageFilter() = default;
};

// The thread's message loop. Constructing one makes it the loop of the calling
// thread (hosts register their filters with ForThisThread()); the previous
// loop of the thread comes back when it is destroyed.
class CMessageLoop {
 public:
  CMessageLoop();
  ~CMessageLoop();
  CMessageLoop(const CMessageLoop&) = delete;
  CMessageLoop& operator=(const CMessageLoop&) = delete;

  void AddMessageFilter(CMessageFilter* filter);
  void RemoveMessageFilter(CMessageFilter* filter);
  // Offers msg to the filters, last added first.
  bool PreTranslate(MSG* msg);
  // Runs until WM_QUIT and returns its exit code.
  int Run();

  static CMessageLoop* ForThisThread();

 private:
  std::vector<CMessageFilter*> filters_;
  CMessageLoop* previous_;
};

// Owners destroy the window before the object: the destructor only detaches
// the object and destroys a window left over, without its message map.
class CWindowBase {
 public:
  HWND m_hWnd = nullptr;

  CWindowBase() = default;
  CWindowBase(const CWindowBase&) = delete;
  CWindowBase& operator=(const CWindowBase&) = delete;
  virtual ~CWindowBase();

  // The window's message map: true when handled, with the result in result.
  virtual bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam,
                                    LRESULT& result) = 0;
  // After the last message (WM_NCDESTROY); the handle is already cleared.
  virtual void OnFinalMessage(HWND) {}

  BOOL DestroyWindow();

 protected:
  // Registers the class once per process; false when that fails.
  static bool RegisterClassOnce(const wchar_t* name, HBRUSH background, UINT style);
  HWND CreateOfClass(const wchar_t* class_name, HWND parent, const RECT& rect,
                     const wchar_t* title, DWORD style, DWORD ex_style);

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
};

// T provides static const wchar_t* ClassName() and may hide ClassBackground()
// and ClassStyle() to change the class's brush and styles.
template <class T>
class CWindowImpl : public CWindowBase {
 public:
  static HBRUSH ClassBackground() { return reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1); }
  static UINT ClassStyle() { return CS_DBLCLKS; }

  HWND Create(HWND parent, const RECT& rect, const wchar_t* title, DWORD style, DWORD ex_style) {
    if (!RegisterClassOnce(T::ClassName(), T::ClassBackground(), T::ClassStyle())) return nullptr;
    return CreateOfClass(T::ClassName(), parent, rect, title, style, ex_style);
  }
};

}  // namespace norvale
