// An MSAA client in the test's own process, as a screen reader is one.
#include "ui/screen_reader_client.h"

namespace norvale::test {

namespace {

// Names a child by its id for IAccessible calls. VT_I4 holds no resource, so returning it by value
// needs no VariantClear.
VARIANT Child(LONG id) {
  VARIANT child;
  VariantInit(&child);
  child.vt = VT_I4;
  child.lVal = id;
  return child;
}

// Takes the string and frees it: every BSTR an MSAA call gives is the caller's.
std::wstring Take(BSTR text) {
  // The length comes from SysStringLen, not a terminator. A null BSTR after a successful call
  // reads as empty.
  std::wstring taken = text ? std::wstring(text, SysStringLen(text)) : std::wstring();
  SysFreeString(text);
  return taken;
}

// Clears its own copy. Any type other than VT_I4 reads as 0.
LONG IntOf(VARIANT value) {
  const LONG result = value.vt == VT_I4 ? value.lVal : 0;
  VariantClear(&value);
  return result;
}

}  // namespace

ScreenReaderClient::~ScreenReaderClient() {
  if (object_) object_->Release();
}

HRESULT ScreenReaderClient::Connect(HWND window) {
  // Drops the earlier object first, so connecting again does not keep the previous reference.
  if (object_) {
    object_->Release();
    object_ = nullptr;
  }
  return AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                    reinterpret_cast<void**>(&object_));
}

LONG ScreenReaderClient::ChildCount() const {
  LONG count = 0;
  // -1 tells an unreadable window from one with no children, and the loop in Children runs no
  // times for it.
  if (!object_ || FAILED(object_->get_accChildCount(&count))) return -1;
  return count;
}

std::vector<AccessibleChild> ScreenReaderClient::Children() const {
  std::vector<AccessibleChild> children;
  const LONG count = ChildCount();
  // Ids start at 1 because 0 is CHILDID_SELF, the window itself.
  for (LONG id = 1; id <= count; ++id) {
    const VARIANT child = Child(id);
    AccessibleChild read;
    read.id = id;
    VARIANT role, state;
    VariantInit(&role);
    VariantInit(&state);
    // A failed role or state discards every child read so far. A failed name, value, action or
    // shortcut only leaves that field empty.
    if (FAILED(object_->get_accRole(child, &role)) ||
        FAILED(object_->get_accState(child, &state))) {
      return {};
    }
    read.role = IntOf(role);
    read.state = IntOf(state);
    BSTR text = nullptr;
    if (SUCCEEDED(object_->get_accName(child, &text))) read.name = Take(text);
    // Reset because Take freed the previous string. A call that succeeds without writing would
    // otherwise hand Take a freed pointer.
    text = nullptr;
    if (SUCCEEDED(object_->get_accValue(child, &text))) read.value = Take(text);
    text = nullptr;
    if (SUCCEEDED(object_->get_accDefaultAction(child, &text))) read.action = Take(text);
    text = nullptr;
    if (SUCCEEDED(object_->get_accKeyboardShortcut(child, &text))) read.shortcut = Take(text);
    LONG left = 0, top = 0, width = 0, height = 0;
    // accLocation gives origin and size, and RECT wants edges: left 10 with width 80 gives right
    // 90.
    if (SUCCEEDED(object_->accLocation(&left, &top, &width, &height, child)))
      read.screen = {left, top, left + width, top + height};
    children.push_back(read);
  }
  return children;
}

std::wstring ScreenReaderClient::Name(LONG child) const {
  BSTR text = nullptr;
  // Not connected and failed both give empty, so an empty name and an unreadable one look alike.
  if (!object_ || FAILED(object_->get_accName(Child(child), &text))) return {};
  return Take(text);
}

std::wstring ScreenReaderClient::Value(LONG child) const {
  BSTR text = nullptr;
  if (!object_ || FAILED(object_->get_accValue(Child(child), &text))) return {};
  return Take(text);
}

std::wstring ScreenReaderClient::Description(LONG child) const {
  BSTR text = nullptr;
  if (!object_ || FAILED(object_->get_accDescription(Child(child), &text))) return {};
  return Take(text);
}

LONG ScreenReaderClient::Role(LONG child) const {
  VARIANT role;
  VariantInit(&role);
  // 0 on failure, so every flag a caller tests on it reads as unset.
  if (!object_ || FAILED(object_->get_accRole(Child(child), &role))) return 0;
  return IntOf(role);
}

LONG ScreenReaderClient::State(LONG child) const {
  VARIANT state;
  VariantInit(&state);
  if (!object_ || FAILED(object_->get_accState(Child(child), &state))) return 0;
  return IntOf(state);
}

HRESULT ScreenReaderClient::DoDefaultAction(LONG child) const {
  // E_POINTER when not connected, so a FAILED check counts that as a refused action.
  return object_ ? object_->accDoDefaultAction(Child(child)) : E_POINTER;
}

HRESULT ScreenReaderClient::Focus(LONG child) const {
  // SELFLAG_TAKEFOCUS asks the window to give that child keyboard focus.
  return object_ ? object_->accSelect(SELFLAG_TAKEFOCUS, Child(child)) : E_POINTER;
}

AccessibleChild FindChild(const std::vector<AccessibleChild>& children, LONG role,
                          const std::wstring& name) {
  // The first match in vector order wins. The default-built child has id 0, which no real child
  // has.
  for (const AccessibleChild& child : children)
    if (child.role == role && child.name == name) return child;
  return {};
}

AccessibleChild FirstOfRole(const std::vector<AccessibleChild>& children, LONG role) {
  for (const AccessibleChild& child : children)
    if (child.role == role) return child;
  return {};
}

}  // namespace norvale::test
