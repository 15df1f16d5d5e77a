// What Esc does in the installer's windows, decided apart from the windows.
#pragma once

namespace norvale {

enum class EscapeAction { kNothing, kCloseOptions, kClose };

// The main window: the unfolded options panel closes first; then Esc is the
// close button, and does nothing while that button cannot be used (an
// install is running).
EscapeAction DecideMainEscape(bool options_shown, bool close_available);

}  // namespace norvale
