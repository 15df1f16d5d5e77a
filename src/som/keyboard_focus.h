// What a key does in a skinned window, and where Tab takes the focus: plain
// decisions the element manager acts on, so that tables can test them.
#pragma once

#include <windows.h>

#include <vector>

namespace norvale {

enum class SomKeyAction {
  kNone,          // not the toolkit's key: the host may use it
  kNextStop,      // Tab
  kPreviousStop,  // Shift+Tab
  kActivate,      // Space or Enter: what a click on the focused element does
  kCancel,        // Esc: the host decides (close a panel, close the window)
};

// repeat: the key is held down (lParam bit 30). A held Space or Enter acts
// once, as a held mouse button clicks once; a held Tab keeps moving.
SomKeyAction DecideSomKey(UINT virtual_key, bool shift, bool alt, bool repeat);

// The stop Tab (or Shift+Tab) moves to from `current` among stops that can
// take the focus (`available`, in tab order), wrapping at either end; a
// current stop of -1 or one no longer available still moves from its place.
// -1 when no stop is available.
int NextFocusStop(const std::vector<bool>& available, int current, bool backward);

}  // namespace norvale
