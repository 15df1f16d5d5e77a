// Role, state and action of an element as MSAA names them.
#include "som/access_facts.h"

#include <oleacc.h>

#include <utility>

namespace norvale {

LONG MsaaRole(SomRole role) {
  switch (role) {
    case SomRole::kPushButton: return ROLE_SYSTEM_PUSHBUTTON;
    case SomRole::kCheckBox: return ROLE_SYSTEM_CHECKBUTTON;
    case SomRole::kLink: return ROLE_SYSTEM_LINK;
    case SomRole::kStaticText: return ROLE_SYSTEM_STATICTEXT;
    case SomRole::kProgressBar: return ROLE_SYSTEM_PROGRESSBAR;
    case SomRole::kGraphic: return ROLE_SYSTEM_GRAPHIC;
    case SomRole::kNone: break;
  }
  return ROLE_SYSTEM_CLIENT;
}

LONG MsaaState(const SomAccessFacts& facts) {
  LONG state = 0;
  if (!facts.visible) state |= STATE_SYSTEM_INVISIBLE;
  // A disabled control can take no focus: offering it would send a reader's
  // user to something that does nothing.
  if (!facts.enabled) {
    state |= STATE_SYSTEM_UNAVAILABLE;
  } else if (facts.visible && (facts.focus_stop || facts.focused)) {
    // Tab passes over some elements (the progress bar) that the window still
    // gives the focus to, so that a screen reader follows it there.
    state |= STATE_SYSTEM_FOCUSABLE;
    if (facts.focused) state |= STATE_SYSTEM_FOCUSED;
  }
  if (facts.role == SomRole::kCheckBox && facts.mixed) {
    state |= STATE_SYSTEM_MIXED;
  } else if (facts.role == SomRole::kCheckBox && facts.checked) {
    state |= STATE_SYSTEM_CHECKED;
  }
  if (facts.role == SomRole::kLink) state |= STATE_SYSTEM_LINKED;
  if (facts.role == SomRole::kStaticText || facts.role == SomRole::kProgressBar ||
      facts.role == SomRole::kGraphic) {
    state |= STATE_SYSTEM_READONLY;
  }
  return state;
}

std::wstring DefaultActionName(SomRole role, bool checked, const ActionWords& words) {
  // The English words are those the standard controls use, so a reader says
  // what it always says.
  auto either = [](const std::wstring& word, const wchar_t* english) {
    return word.empty() ? std::wstring(english) : word;
  };
  switch (role) {
    case SomRole::kPushButton: return either(words.press, L"Press");
    case SomRole::kCheckBox:
      return checked ? either(words.uncheck, L"Uncheck") : either(words.check, L"Check");
    case SomRole::kLink: return either(words.jump, L"Jump");
    default: return L"";
  }
}

namespace {
ActionWords g_action_words;
}  // namespace

void SetActionWords(ActionWords words) { g_action_words = std::move(words); }

const ActionWords& CurrentActionWords() { return g_action_words; }

}  // namespace norvale
