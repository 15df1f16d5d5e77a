// The reason Windows Vista and later show while a window refuses the end of
// the session. Resolved at run time from the system's User32.dll: older
// systems lack the calls, and some implementations answer "not implemented",
// which only means no reason is shown.
#pragma once

#include <windows.h>

namespace norvale {

// Shows `reason` for `window`; false when no reason could be shown.
bool CreateShutdownBlockReason(HWND window, const wchar_t* reason);
// Removes the reason of `window`; false when there was none to remove.
bool DestroyShutdownBlockReason(HWND window);

}  // namespace norvale
