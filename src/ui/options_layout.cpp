// The options panel's geometry as plain arithmetic.
#include "ui/options_layout.h"

#include <algorithm>

#include "som/som_scale.h"

namespace norvale {
namespace {

constexpr int kMargin = 26;
constexpr int kTop = 30;
constexpr int kBesideGap = 16;
constexpr int kRowGap = 4;
constexpr int kPathGap = 8;
constexpr int kBottomMargin = 20;
// Above and below the path inside its box.
constexpr int kPathInset = 2;

}  // namespace

int SpaceLineWidth(int panel_width, int dpi) {
  // The panel width less both side margins. It never drops below 1, so a panel narrower than 52
  // pixels at 96 DPI still gets a positive wrap width.
  return std::max(1, panel_width - 2 * ScaleToDpi(kMargin, dpi));
}

OptionsPanelPlan PlanOptionsPanel(const OptionsPanelSizes& s) {
  auto px = [&s](int value) { return ScaleToDpi(value, s.dpi); };
  OptionsPanelPlan plan;
  const int margin = px(kMargin);
  plan.label = {margin, px(kTop)};
  // The space line is right-aligned to the right margin.
  const int space_left = s.width - margin - s.space.cx;
  int space_top = px(kTop);
  // At width 600 with a 300-wide space line, space_left is 274. A 240-wide label ends at 26 + 240
  // + 16 = 282, which is past 274, so the space line moves under the label.
  if (margin + s.label.cx + px(kBesideGap) > space_left)
    space_top = px(kTop) + s.label.cy + px(kRowGap);
  plan.space = {space_left, space_top};
  // The path box is at least its designed 22 pixels high, or taller when its text plus 2 pixels
  // above and below needs more.
  const int path_height = std::max(px(kPathButtonHeight), s.path_text + 2 * px(kPathInset));
  const int path_width = std::min(px(kPathButtonWidth), s.width - 2 * margin);
  // The path box sits below whichever ends lower, the label or the space line.
  const int path_top =
      std::max(px(kTop) + static_cast<int>(s.label.cy), space_top + static_cast<int>(s.space.cy)) +
      px(kPathGap);
  plan.path = {s.width - margin - path_width, path_top, s.width - margin, path_top + path_height};
  // The panel is never shorter than its designed 98 pixels.
  plan.height =
      std::max(px(kOptionsPanelHeight), static_cast<int>(plan.path.bottom) + px(kBottomMargin));
  return plan;
}

}  // namespace norvale
