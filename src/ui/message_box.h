// Every message the installer shows in its own look: one skinned modal box
// whose button captions come from a process-wide table, so that the language
// switch and the restart question can relabel them.
#pragma once

#include <windows.h>

#include <string>

namespace norvale {

// Box types the installer uses (the low bits of a Windows message box type).
constexpr UINT kBoxOk = 0;
constexpr UINT kBoxOkCancel = 1;

// Keys of the caption table.
enum CaptionKey : int {
  kCaptionTitle = 0,
  kCaptionOk = 1,
  kCaptionCancel = 2,
  kCaptionAbort = 3,
  kCaptionRetry = 4,
  kCaptionIgnore = 5,
  kCaptionYes = 6,
  kCaptionNo = 7,
  kCaptionContinue = 11,
};

// Stores the nine captions.
void SetMessageBoxTexts(const std::wstring& title, const std::wstring& ok,
                        const std::wstring& cancel, const std::wstring& abort,
                        const std::wstring& retry, const std::wstring& ignore,
                        const std::wstring& yes, const std::wstring& no,
                        const std::wstring& continue_text);
// The caption stored under a key; empty when none is.
std::wstring MessageBoxCaption(int key);
// "title", "IDOK" and "IDCANCEL" of the configuration's current language and
// six empty captions: what start-up and every language switch set.
void SetDefaultMessageBoxTexts();

// Runs the skinned box modally, owned by `owner` (null: the desktop), and
// returns the id that ended it: 1 or 2 for a button, the box's default when it
// was closed (1, or 2 for OK/Cancel), -1 when it could not be shown. `logo` is
// a PNG resource id (0: the default logo); "\n" in `text` breaks lines.
int ShowMessageBox(HWND owner, UINT logo, const std::wstring& text, UINT type);

// The usual call: the configuration text of `key`, the configured "poplogo".
// A null owner stands for the main window while it exists (MessageBoxOwner),
// else the desktop.
int ShowConfigMessage(HWND owner, const wchar_t* key, UINT type = kBoxOk);

// The window that owns message boxes when the main window exists (null before
// it and after it is gone).
void SetMessageBoxOwner(HWND owner);
HWND MessageBoxOwner();

}  // namespace norvale
