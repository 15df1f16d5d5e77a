// What Esc does in the installer's windows, decided apart from the windows.
#pragma once

namespace norvale {

enum class EscapeAction { kNothing, kCloseOptions, kClose };

// The main window: the unfolded options panel closes first; then Esc is the
// close button, and does nothing while that button cannot be used (an
// install is running).
EscapeAction DecideMainEscape(bool options_shown, bool close_available);

// Where Tab goes while the options panel may be unfolded. The panel's folder
// button follows the options button in reading order, but it lives in a
// window of its own, so the keyboard has to move between the two windows.
enum class PanelTab {
  kWithinWindow,       // the window's own stops, as ever
  kIntoPanel,          // the panel takes the keyboard, on its folder button
  kToOptionsButton,    // back to the main window, on the options button
  kPastOptionsButton,  // back to the main window, on the stop after the options button
};

// in_panel: the panel has the keyboard. on_options: the main window's focus
// is on the options button. lands_on_options: the move the main window would
// make ends on the options button (Shift+Tab from the stop after it, whatever
// unavailable stops lie between).
PanelTab DecidePanelTab(bool panel_shown, bool in_panel, bool on_options, bool lands_on_options,
                        bool backward);

}  // namespace norvale
