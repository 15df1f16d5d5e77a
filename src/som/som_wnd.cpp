// Element base operations.
#include "som/som_wnd.h"

namespace norvale {

// Fields are stored before AddElement so the manager sees the rectangle, id and flags; OnSize then
// gets the requested size even if OnCreate resized the element.
void CSomWnd::Create(ISomWndManager* manager, uintptr_t value1, uintptr_t value2, int x, int y,
                     int cx, int cy, UINT id, uint32_t flags) {
  value1_ = value1;
  value2_ = value2;
  id_ = id;
  flags_ = flags;
  rect_ = {x, y, x + cx, y + cy};
  manager_ = manager;
  if (manager_) manager_->AddElement(this);
  OnCreate();
  OnMove(x, y);
  OnSize(cx, cy);
}

bool CSomWnd::SetVisible(bool visible) {
  bool was = IsVisible();
  if (was != visible) {
    flags_ ^= kSomVisible;
    // Forced background: hiding must repaint what lies under the element.
    if (manager_) manager_->RedrawElement(this, nullptr, true, 0);
    NotifyAccess(visible ? EVENT_OBJECT_SHOW : EVENT_OBJECT_HIDE);
  }
  return was;
}

bool CSomWnd::Enable(bool enable) {
  bool was = IsEnabled();
  if (was != enable) {
    // kSomDisabled is set while disabled, so toggling it changes the state; a plain redraw
    // suffices here, unlike hiding.
    flags_ ^= kSomDisabled;
    Redraw();
    NotifyAccess(EVENT_OBJECT_STATECHANGE);
  }
  return was;
}

void CSomWnd::Redraw(const RECT* rect, int part) {
  if (manager_) manager_->RedrawElement(this, rect, false, part);
}

// Clears only what Create sets; the access name, states, key and key mark stay.
void CSomWnd::Reset() {
  flags_ = 0;
  id_ = 0;
  rect_ = {};
  manager_ = nullptr;
  value1_ = value2_ = 0;
}

void CSomWnd::ResizeTo(int cx, int cy) {
  if (manager_) {
    manager_->SetElementSize(this, cx, cy);
  } else {
    // Without a manager the top-left corner stays and OnSize is not called.
    rect_.right = rect_.left + cx;
    rect_.bottom = rect_.top + cy;
  }
}

void CSomWnd::SetAccessName(const wchar_t* name) {
  // A null name counts as empty; screen readers are told only of a real change.
  const std::wstring next = name ? name : L"";
  if (next == access_name_) return;
  access_name_ = next;
  NotifyAccess(EVENT_OBJECT_NAMECHANGE);
}

void CSomWnd::SetAccessStates(LONG states) {
  if (states == access_states_) return;
  access_states_ = states;
  NotifyAccess(EVENT_OBJECT_STATECHANGE);
}

SomAccessItem CSomWnd::BaseAccessItem(SomRole role, const std::wstring& text) const {
  SomAccessItem item;
  item.role = role;
  // With access name "Close" and text "OK", the item is named "Close"; its rect starts at (0,0) in
  // element coordinates.
  item.name = access_name_.empty() ? text : access_name_;
  item.rect = {0, 0, Width(), Height()};
  item.access_key = access_key_;
  return item;
}

void CSomWnd::SetKeyMark(size_t mark) {
  if (mark == key_mark_) return;
  key_mark_ = mark;
  Redraw();
}

bool CSomWnd::KeyMarkShown() const {
  // Never shown without a manager.
  return key_mark_ != AccessKeyChoice::kNoMark && manager_ && manager_->AccessKeysShown();
}

void CSomWnd::NotifyAccess(DWORD event) const {
  if (manager_) manager_->NotifyAccessChange(this, event);
}

}  // namespace norvale
