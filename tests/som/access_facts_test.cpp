// What screen readers are told of each kind of element: role, state bits and
// default action, as tables of facts and the answers MSAA expects.
#include <oleacc.h>

#include <gtest/gtest.h>

#include "som/access_facts.h"

namespace norvale {
namespace {

// MsaaRole maps each SomRole listed here to one standard MSAA role constant.
TEST(AccessFacts, RolesAreTheStandardControls) {
  const struct {
    SomRole role;
    LONG msaa;
  } cases[] = {
      {SomRole::kPushButton, ROLE_SYSTEM_PUSHBUTTON},
      {SomRole::kCheckBox, ROLE_SYSTEM_CHECKBUTTON},
      {SomRole::kLink, ROLE_SYSTEM_LINK},
      {SomRole::kStaticText, ROLE_SYSTEM_STATICTEXT},
      {SomRole::kProgressBar, ROLE_SYSTEM_PROGRESSBAR},
      {SomRole::kGraphic, ROLE_SYSTEM_GRAPHIC},
  };
  for (const auto& c : cases) EXPECT_EQ(MsaaRole(c.role), c.msaa) << static_cast<int>(c.role);
}

// The table pins MsaaState's rules: a hidden element is INVISIBLE and a disabled one UNAVAILABLE,
// both without any focus bit even where focused; CHECKED shows only on a check box, and MIXED
// replaces it; a link adds LINKED; text, progress bar and picture are READONLY; a visible, enabled
// element that is a focus stop, or holds the focus, is FOCUSABLE. A ticked, enabled box thus gives
// CHECKED | FOCUSABLE.
TEST(AccessFacts, StateBits) {
  constexpr LONG kFocusable = STATE_SYSTEM_FOCUSABLE;
  // Focused always comes with focusable: an element holding the focus can take it.
  constexpr LONG kFocused = STATE_SYSTEM_FOCUSED | STATE_SYSTEM_FOCUSABLE;
  constexpr LONG kReadOnly = STATE_SYSTEM_READONLY;
  const struct {
    const char* what;
    SomAccessFacts facts;  // role, visible, enabled, checked, mixed, focus stop, focused
    // The exact bit set expected; any extra or missing bit fails.
    LONG state;
  } cases[] = {
      {"a button at rest can take the focus",
       {SomRole::kPushButton, true, true, false, false, true, false}, kFocusable},
      {"the focused button says so",
       {SomRole::kPushButton, true, true, false, false, true, true}, kFocused},
      {"a disabled button is unavailable and cannot take the focus, even where it had it",
       {SomRole::kPushButton, true, false, false, false, true, true}, STATE_SYSTEM_UNAVAILABLE},
      {"a hidden button is invisible and not focusable",
       {SomRole::kPushButton, false, true, false, false, true, false}, STATE_SYSTEM_INVISIBLE},
      {"a ticked box is checked", {SomRole::kCheckBox, true, true, true, false, true, false},
       STATE_SYSTEM_CHECKED | kFocusable},
      {"an unticked box is not",
       {SomRole::kCheckBox, true, true, false, false, true, false}, kFocusable},
      {"a ticked, disabled box keeps its tick",
       {SomRole::kCheckBox, true, false, true, false, true, false},
       STATE_SYSTEM_CHECKED | STATE_SYSTEM_UNAVAILABLE},
      {"a box neither ticked nor not is mixed, never checked",
       {SomRole::kCheckBox, true, true, true, true, true, false},
       STATE_SYSTEM_MIXED | kFocusable},
      {"checked means nothing on a button",
       {SomRole::kPushButton, true, true, true, false, true, false},
       kFocusable},
      {"a link is linked and focusable", {SomRole::kLink, true, true, false, false, true, false},
       STATE_SYSTEM_LINKED | kFocusable},
      {"words are read-only and take no focus",
       {SomRole::kStaticText, true, true, false, false, false, false}, kReadOnly},
      {"the progress bar is read-only",
       {SomRole::kProgressBar, true, true, false, false, false, false},
       kReadOnly},
      {"a hidden picture", {SomRole::kGraphic, false, true, false, false, false, false},
       kReadOnly | STATE_SYSTEM_INVISIBLE},
      // The window puts the focus on the bar while it installs, for readers.
      {"focused without being a stop: the focus is read there",
       {SomRole::kProgressBar, true, true, false, false, false, true},
       kReadOnly | kFocusable | STATE_SYSTEM_FOCUSED},
      {"a hidden element holds no focus",
       {SomRole::kProgressBar, false, true, false, false, false, true},
       kReadOnly | STATE_SYSTEM_INVISIBLE},
  };
  for (const auto& c : cases) EXPECT_EQ(MsaaState(c.facts), c.state) << c.what;
}

// DefaultActionName picks the word for the role: press for a button, check or uncheck by the box's
// state, jump for a link, and none for text, progress bar and picture; an empty word falls back to
// English.
TEST(AccessFacts, DefaultActionsInTheWindowsLanguageElseInEnglish) {
  // A default ActionWords has no words, so every action is the English one.
  const ActionWords none;
  // The four words are, in order, the press, check, uncheck and jump actions, as the cases below
  // show.
  const ActionWords russian = {L"Нажать", L"Установить флажок", L"Снять флажок", L"Перейти"};
  // A language whose section lacks some words: only those are English.
  const ActionWords partial = {L"Pulsar", L"", L"Desmarcar", L""};
  const struct {
    // Held by reference: the three word sets above outlive the loop.
    const ActionWords& words;
    SomRole role;
    // Matters for check boxes: false asks for the check action, true for uncheck.
    bool checked;
    const wchar_t* action;
  } cases[] = {
      {none, SomRole::kPushButton, false, L"Press"},
      {none, SomRole::kCheckBox, false, L"Check"},
      {none, SomRole::kCheckBox, true, L"Uncheck"},
      {none, SomRole::kLink, false, L"Jump"},
      {none, SomRole::kStaticText, false, L""},
      {none, SomRole::kProgressBar, false, L""},
      {none, SomRole::kGraphic, false, L""},
      {russian, SomRole::kPushButton, false, L"Нажать"},
      {russian, SomRole::kCheckBox, false, L"Установить флажок"},
      {russian, SomRole::kCheckBox, true, L"Снять флажок"},
      {russian, SomRole::kLink, false, L"Перейти"},
      {russian, SomRole::kStaticText, false, L""},
      {partial, SomRole::kPushButton, false, L"Pulsar"},
      {partial, SomRole::kCheckBox, false, L"Check"},
      {partial, SomRole::kCheckBox, true, L"Desmarcar"},
      {partial, SomRole::kLink, false, L"Jump"},
  };
  for (const auto& c : cases) {
    // Role and checked state go into the message to identify a failing case, since the cases have
    // no names.
    EXPECT_EQ(DefaultActionName(c.role, c.checked, c.words), c.action)
        << static_cast<int>(c.role) << " checked " << c.checked;
  }
}

}  // namespace
}  // namespace norvale
