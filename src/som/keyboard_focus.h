// What a key does in a skinned window, and where Tab takes the focus: plain
// decisions the element manager acts on, so that tables can test them.
#pragma once

#include <windows.h>

#include <vector>

#include "som/access_facts.h"

namespace norvale {

enum class SomKeyAction {
  kNone,          // not the toolkit's key: the host may use it
  kNextStop,      // Tab
  kPreviousStop,  // Shift+Tab
  kActivate,      // Space: what a click on the focused element does
  kEnter,         // Enter: see DecideEnter
  kCancel,        // Esc: the host decides (close a panel, close the window)
};

// repeat: the key is held down (lParam bit 30). A held Space or Enter acts
// once, as a held mouse button clicks once; a held Tab keeps moving.
SomKeyAction DecideSomKey(UINT virtual_key, bool shift, bool alt, bool repeat);

// What Enter acts on, as in the system's dialogs: a focused button or link
// is pressed; anywhere else (a check box, no focus) the window's default
// button is, so Enter never unticks a box. Space stays the key that ticks.
enum class EnterTarget { kNothing, kFocused, kDefault };
// focused: the role of the focused stop (kNone without one);
// focused_available: that stop can take keys now; default_available: the
// window has a default button and it is shown and enabled.
EnterTarget DecideEnter(SomRole focused, bool focused_available, bool default_available);

// The stop Tab (or Shift+Tab) moves to from `current` among stops that can
// take the focus (`available`, in tab order), wrapping at either end; a
// current stop of -1 or one no longer available still moves from its place.
// -1 when no stop is available.
int NextFocusStop(const std::vector<bool>& available, int current, bool backward);

}  // namespace norvale
