// The folder context-menu extension ("MenuEx.dll", "MenuEx64.dll") and the
// registration of in-process servers.
#pragma once

#include <string>

#include "common/os_facts.h"

namespace norvale {

// Registers (or unregisters) a COM server DLL. On 64-bit Windows regsvr32 is
// started silently and not waited for (it picks the DLL's own bitness); the
// result is whether it started. Otherwise the DLL's own entry is called in
// this process; the result is whether it succeeded.
bool RegisterServer(const std::wstring& dll, bool do_register, const OsFacts& os = CurrentOsFacts());

// The extension's DLL for this Windows.
std::wstring ContextMenuDll(const std::wstring& install_folder, const OsFacts& os);

// Whether the extension must be registered: it is not registered yet, or its
// server is another file (compared ignoring case). `registered_server` is
// empty when the extension's keys are missing.
bool ContextMenuNeedsRegistration(bool registered, const std::wstring& registered_server,
                                  const std::wstring& dll);

// Registers the extension unless it already is with this DLL; in a fresh
// install also turns the scan menu on.
void RegisterContextMenu(const std::wstring& install_folder, bool update_mode,
                         const OsFacts& os = CurrentOsFacts());

}  // namespace norvale
