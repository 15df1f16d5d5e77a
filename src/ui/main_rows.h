// Where the main window's rows go: banner, button, consent lines and the
// installing caption, from the heights of what is shown and the background's
// bands (title band on top, grey footer at the bottom). The bands are 96-DPI
// numbers; the plan is in device pixels at the given DPI.
#pragma once

namespace norvale {

// The background's title band and, in the full-height window, where its grey
// footer begins; the footer keeps to the bottom edge when the window shrinks.
constexpr int kTitleBandHeight = 44;
constexpr int kFullFooterTop = 360;
constexpr int kFullWindowHeight = 434;
constexpr int kBannerHeight = 146;
// Where people (and their scripts) find the install button.
constexpr int kInstallButtonTop = 310;

struct MainRowHeights {
  int client = 0;    // the window's client height
  int button = 0;    // install button
  int box = 0;       // a consent check box
  int caption = 0;   // installing caption
  bool update = false;  // one consent line instead of two
  int dpi = 96;         // of the window, which every height here is measured at
};

struct MainRows {
  int banner_top = 0;
  int button_top = 0;
  int licence_top = 0;
  int experience_top = 0;
  int caption_top = 0;
  int footer_top = 0;
};

// The banner is centred between the title band and the install button, so
// the white area has no empty band on one side only; the consent lines fill the footer (centred when there
// is one); the caption sits in the middle of the installing view's footer.
MainRows PlanMainRows(const MainRowHeights& heights);

}  // namespace norvale
