// Where the parts of the skinned message box go, worked out from measured
// sizes alone: its lines, its size, its buttons and its place on the screen.
#pragma once

#include <windows.h>

#include <array>
#include <string>
#include <vector>

namespace norvale {

constexpr int kMsgBoxButtonWidth = 138;
constexpr int kMsgBoxButtonHeight = 30;
// Left edge of the lines: beside the message icon, or where the icon would be
// when the box has no logo.
constexpr int kMsgBoxTextLeft = 110;
constexpr int kMsgBoxTextLeftWithoutLogo = 30;
constexpr int kMsgBoxIconLeft = 30;
constexpr int kMsgBoxIconTop = 62;
constexpr int kMsgBoxIconSize = 50;
// The widest the box grows for its lines; longer lines wrap.
constexpr int kMsgBoxMaxWidth = 640;

// The pieces of a message between the two characters backslash and "n": the
// configuration writes its line breaks that way.
std::vector<std::wstring> SplitMessageLines(const std::wstring& text);

// Every length here is at 96 DPI; `dpi` scales them to the device pixels the
// measured sizes are in.

// The widest a line may be: the box no wider than kMsgBoxMaxWidth, nor than
// the work area it is centred on (less a margin), whatever the text size.
int MessageLineWrapWidth(int work_area_width, int dpi = 96);

// The client size for lines of these sizes: the widest line plus 140, at least
// 520 wide; the lines with 5 pixels each (at least 50) plus 80, at least 200
// high, and at least as high as the lines from their top with the buttons
// 10 pixels below them.
// `button` is the size the buttons were made (empty: their designed size);
// the box is wide enough for the row of three and high enough for them.
SIZE MessageBoxClientSize(const std::vector<SIZE>& lines, int dpi = 96, SIZE button = {});

// The top-left corner of every line. A single line lower than the icon is
// centred against it.
std::vector<POINT> MessageLineOrigins(const std::vector<SIZE>& lines, bool has_logo,
                                      int dpi = 96);

// The top-left corners of the first, second and third button: a row at the
// bottom right of the client, 10 pixels apart.
std::array<POINT, 3> MessageButtonOrigins(SIZE client, int dpi = 96, SIZE button = {});

}  // namespace norvale
