// Words the system itself shows for a window, for elements that stand in for
// a system control and have none of their own.
#pragma once

#include <windows.h>

#include <string>

namespace norvale {

// The window menu's Close item without its mnemonic and shortcut ("Close"),
// in the language of Windows; empty when the window has no window menu.
std::wstring SystemCloseText(HWND window);

// A menu item's words as a reader says them: "&Close\tAlt+F4" gives "Close".
std::wstring PlainMenuText(const std::wstring& item);

}  // namespace norvale
