// The COM object a screen reader talks to; every answer about a child comes
// from the element manager, every answer about the window itself from the
// system's own object for the client area.
#include "som/som_accessible.h"

#include <iterator>
#include <string>

#include "som/access_keys.h"
#include "som/som_manager.h"

namespace norvale {

namespace {

bool IsSelf(LONG id) { return id == CHILDID_SELF; }

}  // namespace

// Takes its own reference to the system's object, so the caller may release its reference right
// after construction. Disconnect gives this reference back.
CSomAccessible::CSomAccessible(CSomWndManager* manager, HWND host, IAccessible* standard)
    : manager_(manager), host_(host), standard_(standard) {
  if (standard_) standard_->AddRef();
}

CSomAccessible::~CSomAccessible() { Disconnect(); }

// Clearing manager_ makes every later call that goes through Check, or tests manager_ directly,
// answer RPC_E_DISCONNECTED instead of touching a window that is gone. standard_ is set to null
// before Release, so any call made while that release runs already finds it gone. A second call,
// such as the one from the destructor, does nothing because both pointers are already null.
void CSomAccessible::Disconnect() {
  manager_ = nullptr;
  host_ = nullptr;
  if (IAccessible* standard = standard_) {
    standard_ = nullptr;
    standard->Release();
  }
}

// All three interfaces share one pointer, because IAccessible derives from IDispatch, which
// derives from IUnknown.
STDMETHODIMP CSomAccessible::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IAccessible) {
    *object = static_cast<IAccessible*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CSomAccessible::AddRef() { return InterlockedIncrement(&references_); }

// The destructor is private, so this is the only way the object ends: when the last reference is
// released.
STDMETHODIMP_(ULONG) CSomAccessible::Release() {
  const LONG left = InterlockedDecrement(&references_);
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

STDMETHODIMP CSomAccessible::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}
STDMETHODIMP CSomAccessible::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return E_NOTIMPL;
}
STDMETHODIMP CSomAccessible::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) {
  return E_NOTIMPL;
}
STDMETHODIMP CSomAccessible::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*,
                                    EXCEPINFO*, UINT*) {
  return E_NOTIMPL;
}

// The disconnect test comes first, so a gone window never has its child count read. Example with
// three elements: lVal 0 (the window) and 1 to 3 pass, while 4, -1 or a non-VT_I4 variant fail
// with E_INVALIDARG.
HRESULT CSomAccessible::Check(const VARIANT& child, LONG* id) const {
  if (!manager_) return RPC_E_DISCONNECTED;
  if (child.vt != VT_I4) return E_INVALIDARG;
  if (!IsSelf(child.lVal) && (child.lVal < 1 || child.lVal > manager_->AccessChildCount())) {
    return E_INVALIDARG;
  }
  *id = child.lVal;
  return S_OK;
}

// An error from Check is passed on unchanged; otherwise the answer is S_FALSE with a null string.
HRESULT CSomAccessible::NoText(const VARIANT& child, BSTR* out) const {
  if (!out) return E_POINTER;
  *out = nullptr;
  LONG id = 0;
  const HRESULT checked = Check(child, &id);
  return FAILED(checked) ? checked : S_FALSE;
}

HRESULT CSomAccessible::Item(LONG id, SomAccessItem* item, LONG* state) const {
  return manager_->AccessChild(id, item, state) ? S_OK : E_INVALIDARG;
}

HRESULT CSomAccessible::ChildText(const VARIANT& child, BSTR* out,
                                  std::wstring (*pick)(const SomAccessItem&)) const {
  if (!out) return E_POINTER;
  *out = nullptr;
  LONG id = 0;
  const HRESULT checked = Check(child, &id);
  if (FAILED(checked)) return checked;
  SomAccessItem item;
  LONG state = 0;
  // The window itself has none of these per-child texts. Item can still fail after Check passes,
  // and that failure is reported the same way as a missing text.
  if (IsSelf(id) || FAILED(Item(id, &item, &state))) return DISP_E_MEMBERNOTFOUND;
  const std::wstring text = pick(item);
  return text.empty() ? DISP_E_MEMBERNOTFOUND : GiveText(text.c_str(), out);
}

// Null or empty text gives S_FALSE with a null string, so callers never hand an empty BSTR to a
// reader.
HRESULT CSomAccessible::GiveText(const wchar_t* text, BSTR* out) {
  *out = nullptr;
  if (!text || !*text) return S_FALSE;
  *out = SysAllocString(text);
  return *out ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CSomAccessible::get_accParent(IDispatch** parent) {
  if (!parent) return E_POINTER;
  *parent = nullptr;
  if (!manager_) return RPC_E_DISCONNECTED;
  // Without the system's object there is no parent to report, so the answer is S_FALSE.
  return standard_ ? standard_->get_accParent(parent) : S_FALSE;
}

STDMETHODIMP CSomAccessible::get_accChildCount(LONG* count) {
  if (!count) return E_POINTER;
  if (!manager_) return RPC_E_DISCONNECTED;
  *count = manager_->AccessChildCount();
  return S_OK;
}

STDMETHODIMP CSomAccessible::get_accChild(VARIANT child, IDispatch** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  LONG id = 0;
  const HRESULT checked = Check(child, &id);
  if (FAILED(checked)) return checked;
  // Elements are simple children: the reader asks this object about them.
  return IsSelf(id) ? E_INVALIDARG : S_FALSE;
}

STDMETHODIMP CSomAccessible::get_accName(VARIANT child, BSTR* name) {
  if (!name) return E_POINTER;
  *name = nullptr;
  LONG id = 0;
  const HRESULT checked = Check(child, &id);
  if (FAILED(checked)) return checked;
  // The caption is read into 256 characters, so GetWindowTextW cuts a longer caption at 255.
  if (IsSelf(id) && manager_->access_dialog()) {
    // A dialog is read by its caption, the window's text.
    wchar_t caption[256] = {};
    GetWindowTextW(host_, caption, static_cast<int>(std::size(caption)));
    return GiveText(caption, name);
  }
  // Outside a dialog, the window's own name comes from the system's object, which gets the same
  // child variant.
  if (IsSelf(id)) return standard_ ? standard_->get_accName(child, name) : S_FALSE;
  SomAccessItem item;
  LONG state = 0;
  if (FAILED(Item(id, &item, &state))) return E_INVALIDARG;
  return GiveText(item.name.c_str(), name);
}

STDMETHODIMP CSomAccessible::get_accValue(VARIANT child, BSTR* value) {
  return ChildText(child, value, [](const SomAccessItem& item) { return item.value; });
}

STDMETHODIMP CSomAccessible::get_accDescription(VARIANT child, BSTR* description) {
  if (!description) return E_POINTER;
  *description = nullptr;
  LONG id = 0;
  const HRESULT checked = Check(child, &id);
  if (FAILED(checked)) return checked;
  // Only the window has a description; elements report S_FALSE.
  if (!IsSelf(id)) return S_FALSE;
  return GiveText(manager_->access_description().c_str(), description);
}

STDMETHODIMP CSomAccessible::get_accRole(VARIANT child, VARIANT* role) {
  if (!role) return E_POINTER;
  VariantInit(role);
  LONG id = 0;
  const HRESULT checked = Check(child, &id);
  if (FAILED(checked)) return checked;
  if (IsSelf(id)) {
    role->vt = VT_I4;
    role->lVal = manager_->access_dialog() ? ROLE_SYSTEM_DIALOG : ROLE_SYSTEM_CLIENT;
    return S_OK;
  }
  SomAccessItem item;
  LONG state = 0;
  if (FAILED(Item(id, &item, &state))) return E_INVALIDARG;
  role->vt = VT_I4;
  role->lVal = MsaaRole(item.role);
  return S_OK;
}

STDMETHODIMP CSomAccessible::get_accState(VARIANT child, VARIANT* state) {
  if (!state) return E_POINTER;
  VariantInit(state);
  LONG id = 0;
  const HRESULT checked = Check(child, &id);
  if (FAILED(checked)) return checked;
  if (IsSelf(id)) {
    // Without the system's object, the window reports only that it can take the focus.
    if (standard_) return standard_->get_accState(child, state);
    state->vt = VT_I4;
    state->lVal = STATE_SYSTEM_FOCUSABLE;
    return S_OK;
  }
  SomAccessItem item;
  LONG bits = 0;
  // The element's state bits come from the manager and are passed on as they are.
  if (!manager_->AccessChild(id, &item, &bits)) return E_INVALIDARG;
  state->vt = VT_I4;
  state->lVal = bits;
  return S_OK;
}

STDMETHODIMP CSomAccessible::get_accHelp(VARIANT child, BSTR* help) {
  return NoText(child, help);
}

STDMETHODIMP CSomAccessible::get_accHelpTopic(BSTR* file, VARIANT, LONG* topic) {
  if (file) *file = nullptr;
  if (topic) *topic = -1;
  // No child check here; the answer depends only on whether the window is still connected.
  return manager_ ? DISP_E_MEMBERNOTFOUND : RPC_E_DISCONNECTED;
}

STDMETHODIMP CSomAccessible::get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) {
  const HRESULT read = ChildText(child, shortcut, [](const SomAccessItem& item) {
    return AccessKeyShortcut(item.access_key);
  });
  // The window itself and elements without a key simply have none.
  return read == DISP_E_MEMBERNOTFOUND ? NoText(child, shortcut) : read;
}

STDMETHODIMP CSomAccessible::get_accFocus(VARIANT* child) {
  if (!child) return E_POINTER;
  VariantInit(child);
  if (!manager_) return RPC_E_DISCONNECTED;
  // When another window has the keyboard, no focus is reported here at all.
  if (GetFocus() != host_) return S_FALSE;
  child->vt = VT_I4;
  child->lVal = manager_->AccessFocusChild();  // CHILDID_SELF when no element has it
  return S_OK;
}

STDMETHODIMP CSomAccessible::get_accSelection(VARIANT* children) {
  if (!children) return E_POINTER;
  VariantInit(children);
  return manager_ ? S_FALSE : RPC_E_DISCONNECTED;
}

STDMETHODIMP CSomAccessible::get_accDefaultAction(VARIANT child, BSTR* action) {
  return ChildText(child, action, [](const SomAccessItem& item) {
    return DefaultActionName(item.role, item.checked, CurrentActionWords());
  });
}

STDMETHODIMP CSomAccessible::accSelect(LONG flags, VARIANT child) {
  LONG id = 0;
  const HRESULT checked = Check(child, &id);
  if (FAILED(checked)) return checked;
  // Elements have focus but no selection.
  if (IsSelf(id) || flags != SELFLAG_TAKEFOCUS) return DISP_E_MEMBERNOTFOUND;
  // The host is made the foreground and focused window before the element takes the focus.
  // get_accFocus reports an element only while GetFocus() returns the host.
  if (GetForegroundWindow() != host_) SetForegroundWindow(host_);
  SetFocus(host_);
  return manager_->FocusAccessChild(id) ? S_OK : E_INVALIDARG;
}

STDMETHODIMP CSomAccessible::accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                         VARIANT child) {
  if (!left || !top || !width || !height) return E_POINTER;
  *left = *top = *width = *height = 0;
  LONG id = 0;
  const HRESULT checked = Check(child, &id);
  if (FAILED(checked)) return checked;
  RECT screen = {};
  if (IsSelf(id)) {
    if (!GetClientRect(host_, &screen)) return HRESULT_FROM_WIN32(GetLastError());
    // The two corners of the client rectangle are converted as two points into screen coordinates.
    MapWindowPoints(host_, HWND_DESKTOP, reinterpret_cast<POINT*>(&screen), 2);
  } else if (!manager_->AccessChildScreenRect(id, &screen)) {
    return E_INVALIDARG;
  }
  *left = screen.left;
  *top = screen.top;
  *width = screen.right - screen.left;
  *height = screen.bottom - screen.top;
  return S_OK;
}

STDMETHODIMP CSomAccessible::accNavigate(LONG direction, VARIANT start, VARIANT* end) {
  if (!end) return E_POINTER;
  VariantInit(end);
  LONG id = 0;
  const HRESULT checked = Check(start, &id);
  if (FAILED(checked)) return checked;
  // Example with three elements: NEXT from 3 gives 0, PREVIOUS from 1 gives 0, and FIRSTCHILD or
  // LASTCHILD on the window with no elements gives 0. Each of these ends in S_FALSE. Other
  // directions from an element (up, down, left, right) leave the target at 0 and also give
  // S_FALSE.
  const LONG count = manager_->AccessChildCount();
  LONG target = 0;
  if (IsSelf(id)) {
    if (direction == NAVDIR_FIRSTCHILD) target = count > 0 ? 1 : 0;
    else if (direction == NAVDIR_LASTCHILD) target = count;
    else return standard_ ? standard_->accNavigate(direction, start, end) : S_FALSE;
  } else if (direction == NAVDIR_NEXT) {
    target = id < count ? id + 1 : 0;
  } else if (direction == NAVDIR_PREVIOUS) {
    target = id - 1;
  } else if (direction == NAVDIR_FIRSTCHILD || direction == NAVDIR_LASTCHILD) {
    return E_INVALIDARG;  // a simple child has no children
  }
  if (target <= 0) return S_FALSE;
  end->vt = VT_I4;
  end->lVal = target;
  return S_OK;
}

STDMETHODIMP CSomAccessible::accHitTest(LONG x, LONG y, VARIANT* child) {
  if (!child) return E_POINTER;
  VariantInit(child);
  if (!manager_) return RPC_E_DISCONNECTED;
  POINT at = {x, y};
  RECT client = {};
  // A point outside the host's client area gives S_FALSE with an empty variant. A point inside
  // gives whatever id the manager returns for it.
  if (!ScreenToClient(host_, &at) || !GetClientRect(host_, &client) || !PtInRect(&client, at)) {
    return S_FALSE;
  }
  child->vt = VT_I4;
  child->lVal = manager_->AccessChildAt(at);
  return S_OK;
}

STDMETHODIMP CSomAccessible::accDoDefaultAction(VARIANT child) {
  LONG id = 0;
  const HRESULT checked = Check(child, &id);
  if (FAILED(checked)) return checked;
  // The window itself has no default action. An element whose action the manager cannot start
  // reports DISP_E_MEMBERNOTFOUND.
  if (IsSelf(id)) return DISP_E_MEMBERNOTFOUND;
  return manager_->PostAccessAction(id) ? S_OK : DISP_E_MEMBERNOTFOUND;
}

// Names and values cannot be changed through the reader.
STDMETHODIMP CSomAccessible::put_accName(VARIANT, BSTR) { return E_NOTIMPL; }
STDMETHODIMP CSomAccessible::put_accValue(VARIANT, BSTR) { return E_NOTIMPL; }

}  // namespace norvale
