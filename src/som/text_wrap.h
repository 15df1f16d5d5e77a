// Breaking a text of several runs (each in its own font) into lines no wider
// than a limit, from measured widths alone.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace norvale {

// A piece of one run on one line: its characters and where they go. The
// pieces of a line share its bottom edge.
struct WrapPiece {
  size_t run = 0;
  size_t begin = 0;
  size_t length = 0;
  RECT rect = {};
};

struct WrappedText {
  std::vector<WrapPiece> pieces;  // in reading order
  SIZE size = {};                 // the widest line and the lines' heights together
  int lines = 0;
  int first_line_height = 0;
};

// Width and height of `text`, part of run `run`, in that run's font.
using MeasureRunText = std::function<SIZE(size_t run, const std::wstring& text)>;

// Lines break after a space and beside an ideograph (Chinese, Japanese and
// Korean texts have no spaces); a word wider than the limit alone is broken
// between characters. A limit of 0 or less keeps the whole text on one line.
// Spaces that end a line are neither measured nor drawn.
WrappedText WrapRuns(const std::vector<std::wstring>& runs, int max_width,
                     const MeasureRunText& measure);

}  // namespace norvale
