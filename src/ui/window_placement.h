// Where the installer's windows go on the screen.
#pragma once

#include <windows.h>

namespace norvale {

// The rectangle `size` centred on `owner` (or, without one, on `work_area`),
// moved back inside `work_area` where it would stick out.
RECT CenteredRect(SIZE size, const RECT* owner, const RECT& work_area);

// Centres the window on its owner, or on the work area of its monitor when it
// has none, keeping it inside that work area.
void CenterOnWorkArea(HWND window);

}  // namespace norvale
