// Where the installer's windows go on the screen.
#pragma once

#include <windows.h>

namespace norvale {

// Where a window of `size` goes to be centred on `owner` (null: on the work
// area), moved inside the work area where it would stick out of it.
POINT CenteredOrigin(SIZE size, const RECT* owner, const RECT& work_area);

// Centres the window on its owner, or on the work area of its monitor when it
// has none that can be seen, keeping it inside that work area.
void CenterOnWorkArea(HWND window);

}  // namespace norvale
