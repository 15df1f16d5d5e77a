// The resolution a window is shown at.
#pragma once

#include <windows.h>

namespace norvale {

// GetDpiForWindow where user32 has it (Windows 10 1607 and later), else the
// screen's LOGPIXELSX, which is the system DPI the process sees; 96 when
// neither answers. A null window gives the screen's.
int WindowDpi(HWND window);

}  // namespace norvale
