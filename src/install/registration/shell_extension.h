// The folder context-menu extension ("MenuEx.dll", "MenuEx64.dll") and the
// registration of in-process servers.
#pragma once

#include <string>

#include "common/os_facts.h"

namespace norvale {

// Registers (or unregisters) a COM server DLL. On 64-bit Windows regsvr32 is
// started silently (it picks the DLL's own bitness) and waited for up to
// kRegsvr32LimitMs, so that a caller holding the DLL holds it through the
// load; the result is whether it started. Otherwise the DLL's own entry is
// called in this process; the result is whether it succeeded.
bool RegisterServer(const std::wstring& dll, bool do_register, const OsFacts& os = CurrentOsFacts());
// A registration takes a moment; half a minute is the generous bound.
constexpr unsigned long kRegsvr32LimitMs = 30000;

// The extension's DLL for this Windows.
std::wstring ContextMenuDll(const std::wstring& install_folder, const OsFacts& os);

// Whether the extension must be registered: it is not registered yet, or its
// server is another file (compared ignoring case). `registered_server` is
// empty when the extension's keys are missing.
bool ContextMenuNeedsRegistration(bool registered, const std::wstring& registered_server,
                                  const std::wstring& dll);

// Registers the extension unless it already is with this DLL; in a fresh
// install also turns the scan menu on. The DLL is registered only when it is
// the file this run installed (installed_file.h); otherwise the log says why.
void RegisterContextMenu(const std::wstring& install_folder, bool update_mode,
                         const OsFacts& os = CurrentOsFacts());

}  // namespace norvale
