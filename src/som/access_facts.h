// What a screen reader is told about an element: its role, its state and the
// name of its default action, decided from plain facts so tables can test it.
#pragma once

#include <windows.h>

#include <string>

namespace norvale {

enum class SomRole {
  kNone,  // not shown to a screen reader (a layer of another element)
  kPushButton,
  kCheckBox,
  kLink,
  kStaticText,
  kProgressBar,
  kGraphic,
};

// One thing a screen reader sees in an element. An element offers one or more
// (a text with links: the text, then each link).
struct SomAccessItem {
  SomRole role = SomRole::kGraphic;
  std::wstring name;
  std::wstring value;
  RECT rect = {};  // element coordinates
  int stop = -1;   // the keyboard stop it is, or -1
  bool checked = false;
  bool mixed = false;  // a check box neither ticked nor not
  wchar_t access_key = 0;  // Alt+this acts on it; 0: none
};

struct SomAccessFacts {
  SomRole role;
  bool visible;
  bool enabled;
  bool checked;
  bool mixed;
  bool focus_stop;  // Tab can stop on it
  bool focused;     // it holds the focus and the window has the keyboard
};

// The ROLE_SYSTEM_* value of a role.
LONG MsaaRole(SomRole role);
// The STATE_SYSTEM_* bits.
LONG MsaaState(const SomAccessFacts& facts);
// The words of default actions in the windows' language; an empty word is
// said in English, as the standard controls of an English system say it.
struct ActionWords {
  std::wstring press;    // a button
  std::wstring check;    // an unticked box
  std::wstring uncheck;  // a ticked box
  std::wstring jump;     // a link
};
// Empty when the role has no default action.
std::wstring DefaultActionName(SomRole role, bool checked, const ActionWords& words);
// The words every window of the process uses (all of them live on the one
// interface thread), replaced when the language changes.
void SetActionWords(ActionWords words);
const ActionWords& CurrentActionWords();

}  // namespace norvale
