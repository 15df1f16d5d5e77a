// Whether this process must run elevated, and its elevated restart.
#pragma once

#include <string>

#include "common/os_facts.h"

namespace norvale {

// Facts of the process token the decision reads.
struct TokenFacts {
  bool user_is_admin = false;  // IsUserAnAdmin()
  bool elevated = false;       // TokenElevation is nonzero
};
TokenFacts ReadTokenFacts();

// On Windows XP: not an administrator. Elsewhere: anything but an elevated administrator.
bool DecideNeedsElevation(const OsFacts& os, const TokenFacts& token);
bool NeedsElevation();

// The account behind this process is an administrator: its own token before
// Windows Vista, else the linked token of a limited (split) token.
bool IsAdminAccount();

// What an elevated restart attempt does.
enum class RestartAction {
  kShowFailure,  // this already is the restarted process: say so once, no loop
  kRunAs,        // ask for elevation
  kImpossible,   // no way to elevate: failure box when asked to show it
};
RestartAction DecideRestart(bool marked_elevated, bool admin_account, bool enable_lua);

// The texts of the elevation messages, set by start-up before the restart.
struct ElevationTexts {
  std::wstring title;           // "UAC_TITLE"
  std::wstring message;         // "UAC_MESSAGE" (kept, not shown)
  std::wstring failed_message;  // "UAC_ELEVATION_FAILED_MESSAGE"
};
void SetElevationTexts(const ElevationTexts& texts);

// Starts this program again elevated with its command line and " /elevated".
// True when the restart was started (whether or not the user agrees).
bool RestartElevated(bool show_failure);

}  // namespace norvale
