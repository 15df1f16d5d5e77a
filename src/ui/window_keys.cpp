// Esc and Tab in the installer's windows.
#include "ui/window_keys.h"

namespace norvale {

EscapeAction DecideMainEscape(bool options_shown, bool close_available) {
  if (options_shown) return EscapeAction::kCloseOptions;
  return close_available ? EscapeAction::kClose : EscapeAction::kNothing;
}

PanelTab DecidePanelTab(bool panel_shown, bool in_panel, bool on_options, bool lands_on_options,
                        bool backward) {
  // A panel folded while it had the keyboard hands it back where it unfolded.
  if (in_panel) {
    if (!panel_shown || backward) return PanelTab::kToOptionsButton;
    return PanelTab::kPastOptionsButton;
  }
  if (!panel_shown) return PanelTab::kWithinWindow;
  if (backward ? lands_on_options : on_options) return PanelTab::kIntoPanel;
  return PanelTab::kWithinWindow;
}

}  // namespace norvale
