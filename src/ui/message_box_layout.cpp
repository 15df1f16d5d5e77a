// The message box's geometry as plain arithmetic.
#include "ui/message_box_layout.h"

#include <algorithm>

#include "som/som_scale.h"

namespace norvale {
namespace {

constexpr int kLineGap = 5;
constexpr int kButtonGap = 10;
constexpr int kButtonMargin = 20;
// Beside the widest line: its left edge beside the icon and a right margin.
constexpr int kLineSides = 140;
constexpr int kScreenMargin = 40;

}  // namespace

// Splits on the two-character sequence backslash then "n", not on a newline character; `start = at
// + 2` skips both characters. Empty text gives one empty line, and a separator at the end or two
// in a row give empty lines.
std::vector<std::wstring> SplitMessageLines(const std::wstring& text) {
  std::vector<std::wstring> lines;
  size_t start = 0;
  for (size_t at = text.find(L"\\n"); at != std::wstring::npos; at = text.find(L"\\n", start)) {
    lines.push_back(text.substr(start, at - start));
    start = at + 2;
  }
  lines.push_back(text.substr(start));
  return lines;
}

int MessageLineWrapWidth(int work_area_width, int dpi) {
  auto px = [dpi](int value) { return ScaleToDpi(value, dpi); };
  // At 96 DPI with a work area 1024 wide the box is min(640, 984) = 640, so lines wrap at 640 -
  // 140 = 500.
  const int box = std::min(px(kMsgBoxMaxWidth), work_area_width - px(kScreenMargin));
  // The floor keeps the wrap width positive on a narrow work area: 200 wide gives min(640, 160) -
  // 140 = 20, raised to 100.
  return std::max(px(100), box - px(kLineSides));
}

// The buttons' size: as made, or as designed when not given.
SIZE ButtonSize(SIZE button, int dpi) {
  // Both sides must be positive to be used; a zero or negative side on either axis falls back to
  // the designed 138 by 30, scaled.
  if (button.cx > 0 && button.cy > 0) return button;
  return {ScaleToDpi(kMsgBoxButtonWidth, dpi), ScaleToDpi(kMsgBoxButtonHeight, dpi)};
}

SIZE MessageBoxClientSize(const std::vector<SIZE>& lines, int dpi, SIZE button) {
  auto px = [dpi](int value) { return ScaleToDpi(value, dpi); };
  button = ButtonSize(button, dpi);
  int widest = 0;
  int height = 0;
  for (const SIZE& line : lines) {
    widest = std::max(widest, static_cast<int>(line.cx));
    // Every line adds its gap, the last one included, so `height` already holds the space below
    // the last line.
    height += line.cy + px(kLineGap);
  }
  // Tall enough that the buttons stay clear below the last line.
  const int under_lines = px(kMsgBoxIconTop) + height + px(kButtonGap) +
                          static_cast<int>(button.cy) + px(kButtonMargin);
  // Three buttons, two gaps between them and a margin on each side: 3 * 138 + 20 + 40 = 474 at 96
  // DPI with the designed buttons.
  const int button_row = 3 * button.cx + 2 * px(kButtonGap) + 2 * px(kButtonMargin);
  // One line of 300 by 16 at 96 DPI gives width max(440, 520, 474) = 520. Height is max(50 + 80,
  // 200, 62 + 21 + 10 + 30 + 20 = 143) = 200.
  return {std::max({widest + px(kLineSides), px(520), button_row}),
          std::max({std::max(height, px(50)) + px(80), px(200), under_lines})};
}

std::vector<POINT> MessageLineOrigins(const std::vector<SIZE>& lines, bool has_logo, int dpi) {
  auto px = [dpi](int value) { return ScaleToDpi(value, dpi); };
  const int left = px(has_logo ? kMsgBoxTextLeft : kMsgBoxTextLeftWithoutLogo);
  std::vector<POINT> origins;
  int top = px(kMsgBoxIconTop);
  if (lines.size() == 1)
    top += std::max(0, (px(kMsgBoxIconSize) - static_cast<int>(lines[0].cy)) / 2);
  for (const SIZE& line : lines) {
    origins.push_back({left, top});
    top += line.cy + px(kLineGap);
  }
  return origins;
}

std::array<POINT, 3> MessageButtonOrigins(SIZE client, int dpi, SIZE button) {
  auto px = [dpi](int value) { return ScaleToDpi(value, dpi); };
  button = ButtonSize(button, dpi);
  std::array<POINT, 3> origins;
  // All three buttons share one top, measured up from the client's bottom edge.
  const int top = client.cy - button.cy - px(kButtonMargin);
  int left = client.cx - button.cx - px(kButtonMargin);
  // Filled right to left, so index 2 is the rightmost. A 520 by 200 client at 96 DPI gives lefts
  // 362, 214 and 66, all at top 150.
  for (int i = 2; i >= 0; --i) {
    origins[i] = {left, top};
    left -= button.cx + px(kButtonGap);
  }
  return origins;
}

}  // namespace norvale
