// The main window's row plan.
#include "ui/main_rows.h"

#include <algorithm>

#include "som/som_scale.h"

namespace norvale {
namespace {

// Above and below a caption that fills the installing view's footer.
constexpr int kCaptionMargin = 8;
// Between the window's sides and the texts that wrap: the longest consent
// sentence at 100 % (Vietnamese) still fits on one line.
constexpr int kTextMargin = 16;

}  // namespace

MainRows PlanMainRows(const MainRowHeights& h) {
  auto px = [&h](int value) { return ScaleToDpi(value, h.dpi); };
  MainRows rows;
  const int designed = px(kFullWindowHeight) - px(kFullFooterTop);
  const int licence_row = std::max(h.box, h.licence);
  const int experience_row = std::max(h.box, h.experience);
  if (h.installing) {
    rows.footer_growth = std::max(0, h.caption + 2 * px(kCaptionMargin) - designed);
  } else if (h.update) {
    rows.footer_growth = std::max(0, licence_row + 2 * px(4) - designed);
  } else {
    rows.footer_growth =
        (licence_row - h.box) + (experience_row - h.box) + std::max(0, h.options_growth);
  }
  const int footer = designed + rows.footer_growth;
  rows.footer_top = h.client - footer;
  // The full window's footer keeps its place under the button and grows downwards.
  const int footer_top = px(kFullFooterTop);
  // Placed for the full window, so that the banner does not jump when the
  // window shrinks to its installing view.
  // A button made taller for its text moves up rather than into the footer.
  rows.button_top = std::min(px(kInstallButtonTop), footer_top - px(8) - h.button);
  rows.banner_top = px(kTitleBandHeight) +
                    (px(kInstallButtonTop) - px(kTitleBandHeight) - px(kBannerHeight)) / 2;
  if (h.update) {
    rows.licence_top = footer_top + (footer - licence_row) / 2;
    rows.experience_top = rows.licence_top;
  } else {
    // Clear of the footer's separator line, the options button below them.
    rows.licence_top = footer_top + px(4);
    rows.experience_top = rows.licence_top + licence_row + px(5);
  }
  rows.caption_top = rows.footer_top + (footer - h.caption) / 2;
  return rows;
}

int ConsentGap(int dpi) { return ScaleToDpi(5, dpi); }

int ConsentLineWidth(int client_width, int box_width, int dpi) {
  return std::max(1, client_width - 2 * ScaleToDpi(kTextMargin, dpi) - box_width - ConsentGap(dpi));
}

int ConsentLeft(int client_width, int box_width, int licence, int experience, int dpi) {
  const int margin = ScaleToDpi(kTextMargin, dpi);
  const int group = box_width + ConsentGap(dpi) + licence;
  const int widest_left = client_width - margin - box_width - ConsentGap(dpi) - experience;
  return std::max(margin, std::min((client_width - group) / 2, widest_left));
}

int CaptionLineWidth(int client_width, int dpi) {
  return std::max(1, client_width - 2 * ScaleToDpi(kTextMargin, dpi));
}

}  // namespace norvale
