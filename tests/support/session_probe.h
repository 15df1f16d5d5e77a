// Looking at what a program shows the session from outside: its notification
// icon, and whether it lets the session end.
#pragma once

#include <windows.h>

#include <optional>

namespace norvale::test {

// True while the window's notification icon `id` exists: NIM_MODIFY without
// changes succeeds only then.
bool TrayIconExists(HWND window, UINT id);

// Runs Wine's own end of the session (wineboot --end-session): 1 when some
// window refused it, 0 when all accepted; nothing when it could not run.
std::optional<DWORD> EndSession();

}  // namespace norvale::test
