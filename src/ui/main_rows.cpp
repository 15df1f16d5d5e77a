// The main window's row plan.
#include "ui/main_rows.h"

namespace norvale {

MainRows PlanMainRows(const MainRowHeights& h) {
  MainRows rows;
  rows.footer_top = h.client - (kFullWindowHeight - kFullFooterTop);
  // Placed for the full window, so that the banner does not jump when the
  // window shrinks to its installing view.
  rows.button_top = kInstallButtonTop;
  rows.banner_top = kTitleBandHeight + (kInstallButtonTop - kTitleBandHeight - kBannerHeight) / 2;
  const int footer = kFullWindowHeight - kFullFooterTop;
  if (h.update) {
    rows.licence_top = kFullFooterTop + (footer - h.box) / 2;
    rows.experience_top = rows.licence_top;
  } else {
    // Clear of the footer's separator line, the options button below them.
    rows.licence_top = kFullFooterTop + 4;
    rows.experience_top = rows.licence_top + h.box + 5;
  }
  rows.caption_top = rows.footer_top + (footer - h.caption) / 2;
  return rows;
}

}  // namespace norvale
