// The element manager's side of screen readers: numbering the elements as a
// reader's children, their states, WM_GETOBJECT and the change events.
#include <oleacc.h>

#include <algorithm>
#include <new>

#include "som/som_accessible.h"
#include "som/som_manager.h"

namespace norvale {

namespace {

// A reader's default action arrives on a COM call; the click it stands for
// runs later from the queue, under this message (wParam: the child).
UINT AccessActionMessage() {
  static const UINT message = RegisterWindowMessageW(L"VXNorvaleSomAccessAction");
  return message;
}

}  // namespace

CSomWndManager::~CSomWndManager() { ReleaseAccessible(); }

std::vector<CSomWndManager::AccessRef> CSomWndManager::AccessRefs() const {
  std::vector<CSomWnd*> order;
  for (CSomWnd* element : tab_order_) {
    if (std::find(elements_.begin(), elements_.end(), element) != elements_.end()) {
      order.push_back(element);
    }
  }
  for (CSomWnd* element : elements_) {
    if (std::find(order.begin(), order.end(), element) == order.end()) order.push_back(element);
  }
  std::vector<AccessRef> refs;
  for (CSomWnd* element : order) {
    if (element->flags() & kSomUnlisted) continue;
    for (int item = 0; item < element->AccessItemCount(); ++item) {
      if (element->AccessItem(item).role == SomRole::kNone) continue;
      refs.push_back({element, item});
    }
  }
  return refs;
}

LONG CSomWndManager::AccessChildCount() const { return static_cast<LONG>(AccessRefs().size()); }

bool CSomWndManager::AccessChild(LONG id, SomAccessItem* item, LONG* state) const {
  const std::vector<AccessRef> refs = AccessRefs();
  if (id < 1 || id > static_cast<LONG>(refs.size())) return false;
  const AccessRef& ref = refs[id - 1];
  *item = ref.element->AccessItem(ref.item);
  SomAccessFacts facts = {};
  facts.role = item->role;
  facts.visible = ref.element->IsVisible();
  facts.enabled = ref.element->IsEnabled();
  facts.checked = item->checked;
  facts.mixed = item->mixed;
  facts.focus_stop = item->stop >= 0;
  facts.focused = IsFocusItem(ref, *item) && host_ && GetFocus() == host_;
  *state = MsaaState(facts);
  // The host's bits describe the element as a whole: its first item.
  if (ref.item == 0) *state |= ref.element->access_states();
  return true;
}

bool CSomWndManager::AccessChildScreenRect(LONG id, RECT* screen) const {
  SomAccessItem item;
  LONG state = 0;
  if (!host_ || !AccessChild(id, &item, &state)) return false;
  const CSomWnd* element = AccessRefs()[id - 1].element;
  *screen = item.rect;
  OffsetRect(screen, element->rect().left, element->rect().top);
  MapWindowPoints(host_, HWND_DESKTOP, reinterpret_cast<POINT*>(screen), 2);
  return true;
}

bool CSomWndManager::IsFocusItem(const AccessRef& ref, const SomAccessItem& item) const {
  if (ref.element != focus_) return false;
  // An element Tab never stops at (a progress bar, a status text) holds the
  // focus as a whole when the window puts it there for screen readers.
  if (focus_->FocusStops() == 0) return ref.item == 0;
  return item.stop >= 0 && item.stop == focus_stop_;
}

LONG CSomWndManager::AccessIdOf(const CSomWnd* element, int stop) const {
  const std::vector<AccessRef> refs = AccessRefs();
  for (size_t i = 0; i < refs.size(); ++i) {
    if (refs[i].element != element) continue;
    if (stop < 0 || refs[i].element->AccessItem(refs[i].item).stop == stop) {
      return static_cast<LONG>(i + 1);
    }
  }
  return 0;
}

LONG CSomWndManager::AccessFocusChild() const {
  if (!focus_ || !host_ || GetFocus() != host_) return 0;
  if (focus_->FocusStops() == 0) return AccessIdOf(focus_, -1);
  return AccessIdOf(focus_, focus_stop_);
}

LONG CSomWndManager::AccessChildAt(POINT client_point) const {
  const CSomWnd* element = ElementAt(client_point);
  if (!element) return 0;
  POINT at = {client_point.x - element->rect().left, client_point.y - element->rect().top};
  const std::vector<AccessRef> refs = AccessRefs();
  LONG whole = 0;
  // A link inside a text is the better answer than the text around it.
  for (size_t i = 0; i < refs.size(); ++i) {
    if (refs[i].element != element) continue;
    const SomAccessItem item = element->AccessItem(refs[i].item);
    if (!PtInRect(&item.rect, at)) continue;
    if (refs[i].item > 0) return static_cast<LONG>(i + 1);
    if (!whole) whole = static_cast<LONG>(i + 1);
  }
  return whole;
}

void CSomWndManager::AnnounceFocus() const {
  const LONG id = AccessFocusChild();
  if (id) NotifyWinEvent(EVENT_OBJECT_FOCUS, host_, OBJID_CLIENT, id);
}

bool CSomWndManager::PostAccessAction(LONG id) {
  SomAccessItem item;
  LONG state = 0;
  if (!host_ || !AccessChild(id, &item, &state)) return false;
  if (item.stop < 0 || (state & (STATE_SYSTEM_UNAVAILABLE | STATE_SYSTEM_INVISIBLE))) return false;
  return ::PostMessageW(host_, AccessActionMessage(), static_cast<WPARAM>(id), 0) != FALSE;
}

bool CSomWndManager::FocusAccessChild(LONG id) {
  SomAccessItem item;
  LONG state = 0;
  if (!host_ || !AccessChild(id, &item, &state) || !(state & STATE_SYSTEM_FOCUSABLE)) return false;
  SetFocusElement(AccessRefs()[id - 1].element, item.stop);
  return true;
}

void CSomWndManager::NotifyAccessChange(const CSomWnd* element, DWORD event) {
  if (!host_) return;
  if (const LONG id = AccessIdOf(element, -1)) NotifyWinEvent(event, host_, OBJID_CLIENT, id);
}

bool CSomWndManager::ProcessAccessMessage(UINT msg, WPARAM wparam, LPARAM lparam,
                                          LRESULT& result) {
  if (msg == AccessActionMessage()) {
    // Checked again: the element may have changed since the reader asked.
    SomAccessItem item;
    LONG state = 0;
    const LONG id = static_cast<LONG>(wparam);
    if (AccessChild(id, &item, &state) && item.stop >= 0 &&
        !(state & (STATE_SYSTEM_UNAVAILABLE | STATE_SYSTEM_INVISIBLE))) {
      AccessRefs()[id - 1].element->OnKeyActivate(item.stop);
    }
    result = 0;
    return true;
  }
  if (msg == WM_SETFOCUS) {
    // The system announces the window; the reader also needs the element in it.
    AnnounceFocus();
    return false;
  }
  if (msg != WM_GETOBJECT || static_cast<LONG>(lparam) != static_cast<LONG>(OBJID_CLIENT)) {
    return false;
  }
  if (!accessible_) {
    IAccessible* standard = nullptr;
    if (FAILED(CreateStdAccessibleObject(host_, OBJID_CLIENT, IID_IAccessible,
                                         reinterpret_cast<void**>(&standard)))) {
      standard = nullptr;
    }
    accessible_ = new (std::nothrow) CSomAccessible(this, host_, standard);
    if (standard) standard->Release();
    if (!accessible_) return false;
  }
  result = LresultFromObject(IID_IAccessible, wparam, accessible_);
  return true;
}

void CSomWndManager::ReleaseAccessible() {
  if (!accessible_) return;
  accessible_->Disconnect();
  // Readers still holding it are cut off now rather than at their next call.
  CoDisconnectObject(static_cast<IUnknown*>(accessible_), 0);
  accessible_->Release();
  accessible_ = nullptr;
}

}  // namespace norvale
