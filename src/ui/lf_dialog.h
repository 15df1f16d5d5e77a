// The installer's own dialogs: the toolkit dialog in the main window's skin,
// as a plain rectangle.
#pragma once

#include "som/som_dialog.h"
#include "som/som_skin.h"

namespace norvale {

class CLFDialog : public CSomDialog {
 public:
  CLFDialog() {
    set_background(&Skin().main_background);
    set_close_image(&Skin().close_button);
  }
  // No rounded corners: these dialogs keep their rectangle.
  void ApplyWindowRegion(int, int) override {}
};

}  // namespace norvale
