// Looks up a top-level window by its class name from a helper thread.
#pragma once

#include <windows.h>

namespace norvale {

// FindWindowW(class, no title) on a short-lived thread that the caller waits
// for, so that the lookup never runs on a thread holding windows of its own.
// Returns null when no such window exists or the thread cannot start.
HWND FindWindowByClass(const wchar_t* class_name);

}  // namespace norvale
