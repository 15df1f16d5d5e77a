// Decisions of the silent path's upgrade prompt: which mark the running
// product gets, whether the end of the session may go ahead, and which text
// tells the user why not. Plain functions so tests can drive every case.
#pragma once

#include <windows.h>

#include <string>

namespace norvale {

// What the installed product is told so that it shows its own upgrade notice.
enum class UpgradeMark {
  kNone,           // version unknown, or 5.3 and later: the product needs nothing
  kUpgradePrompt,  // before 5.2: DWORD "UpgradePrompt" = 1
  kShowTipsBit,    // 5.2: bit 8 of DWORD "ShowTipsValue"
};
UpgradeMark UpgradeMarkFor(DWORD major, DWORD minor);

// The upgrade prompt runs only for a silent update started over an existing
// installation; any other silent install lets the session end.
bool IsSilentUpgrade(bool update_mode, bool silent);

// The text key that explains a refused session end: the log-off text when
// the session end is a log-off (ENDSESSION_LOGOFF in lParam).
const wchar_t* EndSessionTextKey(bool logoff);

// A configuration text cut to fit a fixed field of `capacity` characters
// including the terminator.
std::wstring FitText(const std::wstring& text, size_t capacity);

// Applies the mark under HKEY_CURRENT_USER; false when the registry refused.
bool ApplyUpgradeMark(UpgradeMark mark);

// Marks the product in `product_folder` (by the version of its VXVer.dll)
// for its upgrade notice; nothing when the version cannot be read.
void MarkProductForUpgradeNotice(const std::wstring& product_folder);

}  // namespace norvale
