// Keys and tab order of the skinned windows.
#include "som/keyboard_focus.h"

namespace norvale {

SomKeyAction DecideSomKey(UINT virtual_key, bool shift, bool alt, bool repeat) {
  // Alt combinations belong to the system (Alt+F4, the window menu).
  if (alt) return SomKeyAction::kNone;
  switch (virtual_key) {
    case VK_TAB:
      return shift ? SomKeyAction::kPreviousStop : SomKeyAction::kNextStop;
    case VK_SPACE:
      return repeat || shift ? SomKeyAction::kNone : SomKeyAction::kActivate;
    case VK_RETURN:
      return repeat || shift ? SomKeyAction::kNone : SomKeyAction::kEnter;
    case VK_ESCAPE:
      return repeat ? SomKeyAction::kNone : SomKeyAction::kCancel;
    default:
      return SomKeyAction::kNone;
  }
}

EnterTarget DecideEnter(SomRole focused, bool focused_available, bool default_available) {
  const bool presses_itself = focused == SomRole::kPushButton || focused == SomRole::kLink;
  if (presses_itself && focused_available) return EnterTarget::kFocused;
  // A disabled default (the licence not accepted) leaves Enter doing nothing.
  return default_available ? EnterTarget::kDefault : EnterTarget::kNothing;
}

int NextFocusStop(const std::vector<bool>& available, int current, bool backward) {
  const int count = static_cast<int>(available.size());
  if (count == 0) return -1;
  // From no stop, forward starts at the first and backward at the last.
  int at = current;
  if (at < 0 || at >= count) at = backward ? count : -1;
  for (int step = 1; step <= count; ++step) {
    const int candidate = ((backward ? at - step : at + step) % count + count) % count;
    if (available[candidate]) return candidate;
  }
  return -1;
}

}  // namespace norvale
