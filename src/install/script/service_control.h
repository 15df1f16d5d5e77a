// Removal of the running product's services: stop and delete now, or, when the
// service cannot be stopped, disable it and leave the deletion to the next
// start of the service manager.
#pragma once

#include <windows.h>

#include <string>

namespace norvale {

// How long a stopping service may stay in SERVICE_STOP_PENDING before the
// deletion goes ahead anyway (the service is then deleted once it stops).
constexpr DWORD kServiceStopWaitLimitMs = 30000;

// Opens the service for stop, status and delete; a service that cannot be
// opened is left alone without a word. With stop_first the service is asked
// to stop ("Stopping <name>." on standard output) and waited for while it
// reports SERVICE_STOP_PENDING, at most kServiceStopWaitLimitMs; then it is
// deleted.
void StopAndDeleteService(const std::wstring& name, bool stop_first);

// Sets Start = 4 (disabled) and DeleteFlag = 1 on the service's key, so the
// service manager removes it at the next restart. False when the key cannot
// be opened or has no Start value to change.
bool MarkServiceForDeletion(const std::wstring& name);

}  // namespace norvale
