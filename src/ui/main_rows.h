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
  // The consent sentences as laid out (all their lines; 0: as high as a box)
  // and how much taller than its designed height the options button had to
  // be made for its text.
  int licence = 0;
  int experience = 0;
  int options_growth = 0;
  bool installing = false;  // the installing view: the caption alone in the footer
};

struct MainRows {
  int banner_top = 0;
  int button_top = 0;
  int licence_top = 0;
  int experience_top = 0;
  int caption_top = 0;
  int footer_top = 0;
  // How much taller than designed the footer is, so that larger texts fit in
  // it; the window grows by as much.
  int footer_growth = 0;
};

// The banner is centred between the title band and the install button, so
// the white area has no empty band on one side only; the consent lines fill the footer (centred when there
// is one); the caption sits in the middle of the installing view's footer.
// Texts taller than the rows were drawn for (the user's text size) make the
// footer taller by the difference, never the rows overlap.
MainRows PlanMainRows(const MainRowHeights& heights);

// The consent lines: how wide a sentence may be before it wraps (beside its
// box, within the side margins), and the left edge of the two rows: centred on
// the licence row, moved left when the experience line would otherwise pass
// the right margin. `experience` is 0 when that row is not shown.
int ConsentLineWidth(int client_width, int box_width, int dpi);
int ConsentLeft(int client_width, int box_width, int licence, int experience, int dpi);
// How wide the installing caption may be before it wraps.
int CaptionLineWidth(int client_width, int dpi);
// The gap between a consent box and its sentence.
int ConsentGap(int dpi);

}  // namespace norvale
