// Element manager, keyboard side: the focus and its stops, Tab and Space or
// Enter, access keys (Alt+letter), and the focus ring and access-key
// underlines that show once the keyboard has been used (the system's
// UISF_HIDEFOCUS and UISF_HIDEACCEL states, followed through WM_UPDATEUISTATE).
#include "som/access_keys.h"
#include "som/focus_ring.h"
#include "som/keyboard_focus.h"
#include "som/som_manager.h"

namespace norvale {
namespace {

// Whether the last press in the toolkit's windows was a key rather than a
// mouse button: a window opened by that press shows its focus at once, as
// the system's dialogs do from the last input event (UIS_INITIALIZE). The
// windows all live on the one interface thread.
bool g_last_input_was_key = false;

}  // namespace

void CSomWndManager::NoteInput(bool key) { g_last_input_was_key = key; }

void CSomWndManager::FollowLastInput() {
  if (g_last_input_was_key) ShowFocusCues();
}

std::vector<CSomWndManager::FocusStop> CSomWndManager::FocusStops() const {
  std::vector<FocusStop> stops;
  for (CSomWnd* element : tab_order_.empty() ? elements_ : tab_order_) {
    const int count = element->FocusStops();
    for (int i = 0; i < count; ++i) stops.push_back({element, i});
  }
  return stops;
}

bool CSomWndManager::StopAvailable(const FocusStop& stop) {
  const CSomWnd* element = stop.element;
  return element->manager() && element->IsVisible() && element->IsEnabled() &&
         stop.stop < element->FocusStops();
}

void CSomWndManager::SetFocusElement(CSomWnd* element, int stop) {
  if (element == focus_ && stop == focus_stop_) return;
  InvalidateFocusRing();
  focus_ = element;
  focus_stop_ = stop;
  InvalidateFocusRing();
  AnnounceFocus();
}

bool CSomWndManager::NextFocus(bool backward, CSomWnd** element, int* stop) const {
  const std::vector<FocusStop> stops = FocusStops();
  std::vector<bool> available;
  int current = -1;
  for (size_t i = 0; i < stops.size(); ++i) {
    available.push_back(StopAvailable(stops[i]));
    if (stops[i].element == focus_ && stops[i].stop == focus_stop_) current = static_cast<int>(i);
  }
  const int next = NextFocusStop(available, current, backward);
  if (next == -1) return false;
  *element = stops[next].element;
  *stop = stops[next].stop;
  return true;
}

bool CSomWndManager::MoveFocus(bool backward) {
  CSomWnd* element = nullptr;
  int stop = 0;
  if (!NextFocus(backward, &element, &stop)) return false;
  SetFocusElement(element, stop);
  return true;
}

void CSomWndManager::TakeKeyboard(CSomWnd* element, int stop) {
  // Focusing a window of this thread activates it, and the activation may
  // hide the focus cues again: the cues are shown after it.
  if (host_ && GetFocus() != host_) ::SetFocus(host_);
  ShowFocusCues();
  SetFocusElement(element, stop);
  InvalidateFocusRing();
}

SomRole CSomWndManager::FocusRole() const {
  if (!focus_) return SomRole::kNone;
  // The item a screen reader is shown for the stop says what it is (a text's
  // link, not the text around it).
  for (int i = 0; i < focus_->AccessItemCount(); ++i) {
    const SomAccessItem item = focus_->AccessItem(i);
    if (item.stop == focus_stop_) return item.role;
  }
  return focus_->AccessItemCount() > 0 ? focus_->AccessItem(0).role : SomRole::kNone;
}

bool CSomWndManager::FocusPlace(RECT* target) const {
  if (!focus_ || !host_) return false;
  *target = focus_->FocusRect(focus_stop_);
  OffsetRect(target, focus_->rect().left, focus_->rect().top);
  for (const auto& [element, companion] : focus_companions_) {
    if (element == focus_ && companion->IsVisible()) UnionRect(target, target, &companion->rect());
  }
  return true;
}

bool CSomWndManager::FocusTarget(RECT* target) const {
  return focus_ && StopAvailable({focus_, focus_stop_}) && FocusPlace(target);
}

bool CSomWndManager::FocusRingShown() const {
  RECT target;
  return cues_shown_ && GetFocus() == host_ && FocusTarget(&target);
}

void CSomWndManager::InvalidateFocusRing() {
  // Mouse users never see a ring: nothing of theirs is repainted for one.
  // The place counts even when the stop is no longer available: a ring may
  // still be on the screen there.
  RECT target;
  if (!cues_shown_ || !FocusPlace(&target)) return;
  const RECT bounds = FocusRingBounds(target);
  InvalidateRect(host_, &bounds, FALSE);
}

void CSomWndManager::PaintFocusRingOn(HDC hdc) {
  RECT target;
  if (FocusRingShown() && FocusTarget(&target)) PaintFocusRing(hdc, target);
}

void CSomWndManager::ShowFocusCues() {
  if (cues_shown_) return;
  cues_shown_ = true;
  InvalidateFocusRing();
  // The system keeps the same state for the window; it answers with
  // WM_UPDATEUISTATE, which finds the cues shown already.
  ::SendMessageW(host_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
}

bool CSomWndManager::SystemUnderlinesAccessKeys() {
  BOOL always = FALSE;
  return SystemParametersInfoW(SPI_GETKEYBOARDCUES, 0, &always, 0) && always;
}

void CSomWndManager::SetAccessKeysShown(bool shown) {
  if (shown == keys_shown_) return;
  keys_shown_ = shown;
  for (CSomWnd* element : elements_) {
    if (element->key_mark() != AccessKeyChoice::kNoMark) element->Redraw();
  }
}

void CSomWndManager::ShowAccessKeys() {
  ShowFocusCues();
  if (keys_shown_) return;
  SetAccessKeysShown(true);
  ::SendMessageW(host_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEACCEL), 0);
}

bool CSomWndManager::OnAccessKey(wchar_t typed) {
  // A hidden element keeps its key for when it shows again, but takes none now.
  std::vector<wchar_t> keys;
  for (const CSomWnd* element : elements_)
    keys.push_back(element->IsVisible() ? element->access_key() : 0);
  const int index = AccessKeyTarget(keys, typed);
  if (index == -1) return false;
  NoteInput(true);
  ShowAccessKeys();
  CSomWnd* element = elements_[index];
  // A key whose element cannot act now (the install button before the
  // licence is accepted) is still this window's: no system beep for it.
  if (!StopAvailable({element, 0})) return true;
  if (element->AccessItemCount() > 0 && element->AccessItem(0).role == SomRole::kCheckBox)
    SetFocusElement(element, 0);
  // Last: the command may end the window and with it this manager's state.
  element->OnKeyActivate(0);
  return true;
}

void CSomWndManager::DropKeyCharacter() {
  // The message loop translated the key before it came here, so its
  // character waits in the queue (a dialog manager, which takes such keys
  // untranslated, makes none). Left there it reaches the first modal loop
  // the key's command opens: the language menu took it as a choice of no
  // item and closed at once.
  MSG pending;
  if (PeekMessageW(&pending, host_, WM_CHAR, WM_CHAR, PM_NOREMOVE) &&
      (pending.wParam == L' ' || pending.wParam == L'\r'))
    PeekMessageW(&pending, host_, WM_CHAR, WM_CHAR, PM_REMOVE);
}

bool CSomWndManager::OnKeyDown(WPARAM key, LPARAM flags) {
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  const bool alt = GetKeyState(VK_MENU) < 0;
  const bool repeat = (flags & (1 << 30)) != 0;
  const SomKeyAction action = DecideSomKey(static_cast<UINT>(key), shift, alt, repeat);
  if (action != SomKeyAction::kNone) NoteInput(true);
  switch (action) {
    case SomKeyAction::kNextStop:
    case SomKeyAction::kPreviousStop: {
      ShowFocusCues();
      const bool backward = shift;
      MoveFocus(backward);
      return true;
    }
    case SomKeyAction::kActivate: {
      ShowFocusCues();
      DropKeyCharacter();
      if (!focus_ || !StopAvailable({focus_, focus_stop_})) return true;
      // Last: the command may end the window and with it this manager's state.
      focus_->OnKeyActivate(focus_stop_);
      return true;
    }
    case SomKeyAction::kEnter: {
      ShowFocusCues();
      DropKeyCharacter();
      const bool focused_available = focus_ && StopAvailable({focus_, focus_stop_});
      const bool default_available = default_ && StopAvailable({default_, 0});
      switch (DecideEnter(FocusRole(), focused_available, default_available)) {
        case EnterTarget::kFocused:
          focus_->OnKeyActivate(focus_stop_);
          break;
        case EnterTarget::kDefault:
          default_->OnKeyActivate(0);
          break;
        case EnterTarget::kNothing:
          break;
      }
      return true;
    }
    default:
      return false;
  }
}

bool CSomWndManager::ProcessKeyboardMessage(UINT msg, WPARAM wparam, LPARAM lparam,
                                            LRESULT& result) {
  switch (msg) {
    case WM_GETDLGCODE:
      // A dialog host has no controls: its keys come here instead of being
      // turned into IDOK and IDCANCEL by the dialog manager.
      result = DLGC_WANTALLKEYS;
      return true;
    case WM_KEYDOWN:
      if (!OnKeyDown(wparam, lparam)) return false;
      result = 0;
      return true;
    case WM_SYSKEYDOWN:
      // Alt alone shows the access keys, as in the system's dialogs; the
      // system's own Alt handling (its menu) goes on.
      if (wparam == VK_MENU && !(lparam & (1 << 30))) {
        NoteInput(true);
        ShowAccessKeys();
      }
      return false;
    case WM_SYSCHAR:
      if (!OnAccessKey(static_cast<wchar_t>(wparam))) return false;
      result = 0;
      return true;
    case WM_UPDATEUISTATE: {
      const WORD action = LOWORD(wparam);
      if (action == UIS_SET || action == UIS_CLEAR) {
        if (HIWORD(wparam) & UISF_HIDEFOCUS) {
          InvalidateFocusRing();
          cues_shown_ = action == UIS_CLEAR;
          InvalidateFocusRing();
        }
        if (HIWORD(wparam) & UISF_HIDEACCEL) SetAccessKeysShown(action == UIS_CLEAR);
      }
      return false;  // the system keeps its copy of the state too
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // The ring shows only while the window has the keyboard.
      InvalidateFocusRing();
      return false;
    default:
      return false;
  }
}

}  // namespace norvale
