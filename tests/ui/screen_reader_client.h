// Reads another process's window as a screen reader does: through MSAA,
// AccessibleObjectFromWindow and the IAccessible it returns.
#pragma once

#include <windows.h>
#include <oleacc.h>

#include <string>
#include <vector>

namespace norvale::test {

struct AccessibleChild {
  LONG id = 0;
  LONG role = 0;
  LONG state = 0;
  std::wstring name;
  std::wstring value;
  std::wstring action;
  std::wstring shortcut;  // "Alt+I"
  RECT screen = {};
};

// COM for this thread, for as long as a test reads another process's objects.
struct ComApartment {
  ComApartment() : result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComApartment() {
    if (SUCCEEDED(result)) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  HRESULT result;
};

class ScreenReaderClient {
 public:
  ScreenReaderClient() = default;
  ScreenReaderClient(const ScreenReaderClient&) = delete;
  ScreenReaderClient& operator=(const ScreenReaderClient&) = delete;
  ~ScreenReaderClient();

  // The client area's object of the window; the HRESULT of the request.
  HRESULT Connect(HWND window);
  // Every child as the window describes it now; empty when it cannot be read.
  std::vector<AccessibleChild> Children() const;
  // One child's (or, with CHILDID_SELF, the window's) name, value and state alone: a watcher that polls reads a
  // few calls, not the whole window; empty and 0 when they cannot be read.
  std::wstring Name(LONG child) const;
  std::wstring Value(LONG child) const;
  std::wstring Description(LONG child) const;
  LONG Role(LONG child) const;
  LONG State(LONG child) const;
  HRESULT DoDefaultAction(LONG child) const;
  HRESULT Focus(LONG child) const;
  LONG ChildCount() const;

 private:
  IAccessible* object_ = nullptr;
};

// The first child of that role whose name is `name`; a child with id 0 when none.
AccessibleChild FindChild(const std::vector<AccessibleChild>& children, LONG role,
                          const std::wstring& name);
// The first child of that role; id 0 when none.
AccessibleChild FirstOfRole(const std::vector<AccessibleChild>& children, LONG role);

}  // namespace norvale::test
