// Esc in the installer's windows.
#include "ui/window_keys.h"

namespace norvale {

EscapeAction DecideMainEscape(bool options_shown, bool close_available) {
  if (options_shown) return EscapeAction::kCloseOptions;
  return close_available ? EscapeAction::kClose : EscapeAction::kNothing;
}

}  // namespace norvale
