// Esc and Tab across the main window and its options panel, decided apart
// from the windows.
#include <gtest/gtest.h>

#include "ui/window_keys.h"

namespace norvale {
namespace {

// A shown panel is folded whether or not closing is allowed; only with the panel folded does
// close_available choose between closing and nothing.
TEST(WindowKeysTest, EscFoldsThePanelFirstThenCloses) {
  struct Row {
    bool options_shown, close_available;
    EscapeAction expected;
  } rows[] = {
      {true, true, EscapeAction::kCloseOptions},
      {true, false, EscapeAction::kCloseOptions},
      {false, true, EscapeAction::kClose},
      {false, false, EscapeAction::kNothing},  // installing: the close button is off
  };
  // The two bools print as 1 or 0, so a failing row is labelled like "10".
  for (const Row& row : rows)
    EXPECT_EQ(DecideMainEscape(row.options_shown, row.close_available), row.expected)
        << row.options_shown << row.close_available;
}

// With the panel folded and the keyboard outside it, every row stays within the window. With the
// panel shown, Tab from options or Shift+Tab landing on options enters the panel. Inside the
// panel, Tab goes past options and Shift+Tab goes back to it. A keyboard left inside a folded
// panel is sent back to options.
TEST(WindowKeysTest, TabCarriesTheKeyboardIntoThePanelAndBack) {
  struct Row {
    const char* why;
    bool panel_shown, in_panel, on_options, lands_on_options, backward;
    PanelTab expected;
  } rows[] = {
      {"folded: the window's own order", false, false, true, false, false, PanelTab::kWithinWindow},
      {"folded: Shift+Tab onto options stays", false, false, false, true, true,
       PanelTab::kWithinWindow},
      {"Tab from options enters the panel", true, false, true, false, false, PanelTab::kIntoPanel},
      {"Shift+Tab onto options enters the panel first", true, false, false, true, true,
       PanelTab::kIntoPanel},
      {"Shift+Tab from options leaves it in the window", true, false, true, false, true,
       PanelTab::kWithinWindow},
      {"Tab elsewhere in the window", true, false, false, true, false, PanelTab::kWithinWindow},
      {"Tab in the panel goes past options", true, true, false, false, false,
       PanelTab::kPastOptionsButton},
      {"Shift+Tab in the panel goes to options", true, true, false, false, true,
       PanelTab::kToOptionsButton},
      {"a panel folded under the keyboard gives it back", false, true, false, false, false,
       PanelTab::kToOptionsButton},
  };
  // Each row's why string names the case that failed.
  for (const Row& row : rows)
    EXPECT_EQ(DecidePanelTab(row.panel_shown, row.in_panel, row.on_options, row.lands_on_options,
                             row.backward),
              row.expected)
        << row.why;
}

}  // namespace
}  // namespace norvale
