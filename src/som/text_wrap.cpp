// Greedy line breaking over runs of text.
#include "som/text_wrap.h"

#include <algorithm>

namespace norvale {
namespace {

// A stretch of one run that the line may not break inside.
struct Segment {
  size_t run;
  size_t begin;
  size_t length;
};

// Segments that must stay together; the line may break after the last one.
using Unit = std::vector<Segment>;

bool IsIdeograph(wchar_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF);
}

bool IsSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == 0x3000; }

// Whether a line may break between characters a and b.
bool BreakBetween(wchar_t a, wchar_t b) {
  if (IsSpace(b)) return false;  // spaces stay with the word before them
  return IsSpace(a) || IsIdeograph(a) || IsIdeograph(b);
}

std::vector<Unit> SplitUnits(const std::vector<std::wstring>& runs) {
  std::vector<Unit> units;
  Unit current;
  wchar_t previous = 0;
  for (size_t r = 0; r < runs.size(); ++r) {
    const std::wstring& text = runs[r];
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      if (previous != 0 && BreakBetween(previous, text[i])) {
        if (i > start) current.push_back({r, start, i - start});
        if (!current.empty()) units.push_back(std::move(current));
        current.clear();
        start = i;
      }
      previous = text[i];
    }
    if (text.size() > start) current.push_back({r, start, text.size() - start});
  }
  if (!current.empty()) units.push_back(std::move(current));
  return units;
}

// A line's segments with neighbours of the same run joined, and its trailing
// spaces dropped.
std::vector<Segment> Joined(const std::vector<Segment>& line,
                            const std::vector<std::wstring>& runs) {
  std::vector<Segment> joined;
  for (const Segment& s : line) {
    if (!joined.empty() && joined.back().run == s.run &&
        joined.back().begin + joined.back().length == s.begin) {
      joined.back().length += s.length;
    } else {
      joined.push_back(s);
    }
  }
  while (!joined.empty()) {
    Segment& last = joined.back();
    const std::wstring& text = runs[last.run];
    while (last.length > 0 && IsSpace(text[last.begin + last.length - 1])) --last.length;
    if (last.length > 0) break;
    joined.pop_back();
  }
  return joined;
}

class LineMeasure {
 public:
  LineMeasure(const std::vector<std::wstring>& runs, const MeasureRunText& measure)
      : runs_(runs), measure_(measure) {}

  SIZE Of(const Segment& s) const {
    return measure_(s.run, runs_[s.run].substr(s.begin, s.length));
  }

  int Width(const std::vector<Segment>& line) const {
    int width = 0;
    for (const Segment& s : Joined(line, runs_)) width += Of(s).cx;
    return width;
  }

 private:
  const std::vector<std::wstring>& runs_;
  const MeasureRunText& measure_;
};

// Splits a unit too wide for a line of its own into pieces that fit, at
// least one character each.
std::vector<Unit> BreakWideUnit(const Unit& unit, int max_width, const LineMeasure& measure) {
  std::vector<Unit> pieces;
  Unit current;
  for (const Segment& s : unit) {
    for (size_t i = 0; i < s.length; ++i) {
      Unit candidate = current;
      candidate.push_back({s.run, s.begin + i, 1});
      if (!current.empty() && measure.Width(candidate) > max_width) {
        pieces.push_back(std::move(current));
        current.clear();
        candidate = {{s.run, s.begin + i, 1}};
      }
      current = std::move(candidate);
    }
  }
  if (!current.empty()) pieces.push_back(std::move(current));
  return pieces;
}

}  // namespace

WrappedText WrapRuns(const std::vector<std::wstring>& runs, int max_width,
                     const MeasureRunText& measure) {
  const LineMeasure measuring(runs, measure);
  std::vector<std::vector<Segment>> lines;
  std::vector<Segment> line;
  for (const Unit& whole : SplitUnits(runs)) {
    std::vector<Unit> parts = {whole};
    if (max_width > 0 && measuring.Width(whole) > max_width)
      parts = BreakWideUnit(whole, max_width, measuring);
    for (const Unit& unit : parts) {
      std::vector<Segment> candidate = line;
      candidate.insert(candidate.end(), unit.begin(), unit.end());
      if (max_width > 0 && !line.empty() && measuring.Width(candidate) > max_width) {
        lines.push_back(std::move(line));
        candidate = unit;
      }
      line = std::move(candidate);
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));

  WrappedText wrapped;
  int top = 0;
  for (const std::vector<Segment>& segments : lines) {
    const std::vector<Segment> joined = Joined(segments, runs);
    std::vector<SIZE> sizes;
    int height = 0;
    for (const Segment& s : joined) {
      sizes.push_back(measuring.Of(s));
      height = std::max(height, static_cast<int>(sizes.back().cy));
    }
    // A line of spaces alone still has the height of its font.
    if (joined.empty() && !segments.empty()) height = measuring.Of(segments.front()).cy;
    int x = 0;
    for (size_t i = 0; i < joined.size(); ++i) {
      const RECT rect = {x, top + height - sizes[i].cy, x + sizes[i].cx, top + height};
      wrapped.pieces.push_back({joined[i].run, joined[i].begin, joined[i].length, rect});
      x += sizes[i].cx;
    }
    wrapped.size.cx = std::max(wrapped.size.cx, static_cast<LONG>(x));
    if (wrapped.lines == 0) wrapped.first_line_height = height;
    top += height;
    ++wrapped.lines;
  }
  wrapped.size.cy = top;
  return wrapped;
}

}  // namespace norvale
