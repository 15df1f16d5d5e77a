// The main window's row plan.
#include "ui/main_rows.h"

#include "som/som_scale.h"

namespace norvale {

MainRows PlanMainRows(const MainRowHeights& h) {
  auto px = [&h](int value) { return ScaleToDpi(value, h.dpi); };
  MainRows rows;
  const int footer = px(kFullWindowHeight) - px(kFullFooterTop);
  const int footer_top = px(kFullFooterTop);
  rows.footer_top = h.client - footer;
  // Placed for the full window, so that the banner does not jump when the
  // window shrinks to its installing view.
  rows.button_top = px(kInstallButtonTop);
  rows.banner_top = px(kTitleBandHeight) +
                    (px(kInstallButtonTop) - px(kTitleBandHeight) - px(kBannerHeight)) / 2;
  if (h.update) {
    rows.licence_top = footer_top + (footer - h.box) / 2;
    rows.experience_top = rows.licence_top;
  } else {
    // Clear of the footer's separator line, the options button below them.
    rows.licence_top = footer_top + px(4);
    rows.experience_top = rows.licence_top + h.box + px(5);
  }
  rows.caption_top = rows.footer_top + (footer - h.caption) / 2;
  return rows;
}

}  // namespace norvale
