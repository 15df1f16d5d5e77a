// Copies one product file into place, leaving what is in use to be replaced
// when Windows restarts.
#pragma once

#include <atomic>
#include <string>

namespace norvale {

// Set when a replacement waits for the restart; read by the reboot handling
// at the end of the run. Never cleared within a process.
struct RebootFlags {
  std::atomic<bool> need_reboot{false};
  std::atomic<bool> main_program_pending{false};  // the main program is among them
};

// The flags of this process.
RebootFlags& ProcessRebootFlags();

// Files that are never moved aside while in use: they are replaced at restart
// only, and their replacement does not ask for one.
bool IsNeverMovedAside(const std::wstring& target);

// Copies `source` over `target`. A target in use is moved aside (and the old
// copy deleted at restart), or else replaced at restart. False for a null
// argument, a missing source, or a replacement that could not be prepared.
bool InstallFile(const wchar_t* source, const wchar_t* target, RebootFlags& flags = ProcessRebootFlags());

}  // namespace norvale
