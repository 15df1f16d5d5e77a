// One installer at a time: the instance mutex and bringing the running
// installer's window to the front.
#pragma once

#include <windows.h>

#include "common/unique_handle.h"

namespace norvale {

constexpr wchar_t kInstanceMutexName[] = L"Local\\VXNorvaleSafeI18NInstaller";
constexpr wchar_t kInstallerWindowClass[] = L"VXNorvaleInstallerClass";

// Creates the mutex, initially owned. True when this is the only installer;
// the handle is held in `mutex` either way until the caller lets it go.
bool AcquireInstanceMutex(UniqueHandle* mutex);

// Brings another process's window to the front, working around the
// foreground lock with input attachment and, failing that, a synthetic Alt key.
void ActivateWindow(HWND window);

}  // namespace norvale
