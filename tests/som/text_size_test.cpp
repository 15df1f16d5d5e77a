// Larger texts: the fonts at the user's text size on top of the DPI; where
// lines break (a table with one width per character, so every expected line
// can be read off); the text element wrapping real fonts within a width, its
// links still links on every line.
#include <gtest/gtest.h>

#include <algorithm>

#include "som/canvas.h"
#include "som/som_fonts.h"
#include "som/som_skin.h"
#include "som/som_text.h"
#include "som/text_wrap.h"

namespace norvale {
namespace {

using test::PaperHost;

TEST(SomFontTable, FontsFollowTheTextSizeOnTopOfTheDpi) {
  const struct {
    int entry, dpi, percent, pixels;
  } rows[] = {
      {1, 96, 100, 12},  {1, 96, 150, 18},  {1, 96, 225, 27},  {1, 144, 150, 27},
      {1, 192, 225, 54}, {5, 120, 125, 25}, {10, 96, 225, 54}, {1, 96, 50, 12},
      {1, 96, 400, 27},  {1, 0, 150, 18},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(CSomFontTable::EntryPixelHeight(row.entry, row.dpi, row.percent), row.pixels)
        << row.entry << " at " << row.dpi << " DPI, " << row.percent << " %";
  }
  // The fonts made are that size: text measured in them grows with the setting.
  CSomFontTable table(L"Segoe UI", 96);
  const std::wstring words = L"Participar do Programa";
  const SIZE at100 = MeasureText(table.Get(1), words);
  table.SetTextScale(225);
  EXPECT_EQ(table.text_scale(), 225);
  const SIZE at225 = MeasureText(table.Get(1), words);
  EXPECT_NEAR(at225.cy, at100.cy * 225 / 100, at100.cy / 4);
  EXPECT_GT(at225.cx, at100.cx * 2);
  table.SetDpi(144);
  EXPECT_GT(MeasureText(table.Get(1), words).cy, at225.cy * 5 / 4);
}

// Every character 10 wide; run 1 is 20 high, the others 10.
SIZE FixedMeasure(size_t run, const std::wstring& text) {
  return {static_cast<LONG>(text.size() * 10), run == 1 ? 20 : 10};
}

// The lines as texts, pieces of a line joined with "|" between runs.
std::vector<std::wstring> LinesOf(const WrappedText& wrapped,
                                  const std::vector<std::wstring>& runs) {
  std::vector<std::wstring> lines;
  LONG bottom = -1;
  for (const WrapPiece& piece : wrapped.pieces) {
    if (piece.rect.bottom != bottom) {
      lines.emplace_back();
      bottom = piece.rect.bottom;
    } else {
      lines.back() += L"|";
    }
    lines.back() += runs[piece.run].substr(piece.begin, piece.length);
  }
  return lines;
}

TEST(WrapRuns, BreaksAfterSpacesBesideIdeographsAndInsideWordsTooWideForALine) {
  const struct {
    std::vector<std::wstring> runs;
    int width;
    std::vector<std::wstring> lines;
    SIZE size;
  } rows[] = {
      {{L"one two three"}, 0, {L"one two three"}, {130, 10}},
      {{L"one two three"}, 130, {L"one two three"}, {130, 10}},
      {{L"one two three"}, 129, {L"one two", L"three"}, {70, 20}},
      {{L"one two three"}, 70, {L"one two", L"three"}, {70, 20}},
      {{L"one two three"}, 69, {L"one", L"two", L"three"}, {50, 30}},
      // A run boundary inside a word is no place to break.
      {{L"see ", L"Licence", L"'s terms"}, 110, {L"see", L"Licence|'s", L"terms"}, {90, 40}},
      // A link's words wrap like any others; each line is as high as its
      // highest piece.
      {{L"I accept ", L"the Licence", L" now"}, 110, {L"I accept", L"the Licence", L"now"},
       {110, 40}},
      {{L"I accept ", L"the Licence", L" now"}, 100, {L"I accept", L"the", L"Licence", L"now"},
       {80, 60}},
      // Chinese breaks between ideographs, Latin inside it stays whole.
      {{L"我已阅读并同意", L"许可协议"}, 50, {L"我已阅读并", L"同意|许可协", L"议"}, {50, 50}},
      {{L"加入Norvale计划"}, 70, {L"加入", L"Norvale", L"计划"}, {70, 30}},
      // A word wider than the line alone is cut between characters.
      {{L"ab abcdefgh"}, 30, {L"ab", L"abc", L"def", L"gh"}, {30, 40}},
      // Spaces that end a line are neither measured nor drawn.
      {{L"ab   cd"}, 40, {L"ab", L"cd"}, {20, 20}},
      {{L""}, 40, {}, {0, 0}},
  };
  for (const auto& row : rows) {
    const WrappedText wrapped = WrapRuns(row.runs, row.width, FixedMeasure);
    const std::string name = testing::PrintToString(row.runs) + " at " + std::to_string(row.width);
    EXPECT_EQ(LinesOf(wrapped, row.runs), row.lines) << name;
    EXPECT_EQ(wrapped.size.cx, row.size.cx) << name;
    EXPECT_EQ(wrapped.size.cy, row.size.cy) << name;
    EXPECT_EQ(wrapped.lines, static_cast<int>(row.lines.size())) << name;
    for (const WrapPiece& piece : wrapped.pieces) {
      EXPECT_EQ(piece.rect.right - piece.rect.left, static_cast<LONG>(piece.length * 10)) << name;
      EXPECT_EQ(piece.rect.bottom - piece.rect.top, piece.run == 1 ? 20 : 10) << name;
      if (row.width > 0) {
        EXPECT_LE(piece.rect.right, row.width) << name;
      }
    }
  }
}

TEST(SomTextWnd, WrapsWithinItsWidthInRealFontsAndKeepsLinksOnEveryLine) {
  const wchar_t* markup =
      L"Принимаю {&#a=button:7}Лицензионное соглашение{&#/a} и "
      L"{&#a=button:8}Политику конфиденциальности{&#/a} полностью";
  for (int percent : {100, 225}) {
    Skin().fonts.SetTextScale(percent);
    PaperHost host;
    CSomTextWnd text;
    text.Create(&host, 0, 0, 0, 0, 0, 0, 0, kSomVisible | kSomAutoSize);
    text.SetText(markup);
    const int one_line = text.Width();
    const int single_height = text.Height();
    const int limit = one_line / 3 + 1;
    text.SetWrapWidth(limit);
    SCOPED_TRACE(percent);
    EXPECT_LE(text.Width(), limit);
    EXPECT_GE(text.line_count(), 3);
    EXPECT_GE(text.Height(), single_height * 3);
    std::vector<RECT> seen;
    std::wstring read;
    for (size_t r = 0; r < text.runs().size(); ++r) {
      const CSomTextWnd::Run& run = text.runs()[r];
      for (const CSomTextWnd::Piece& piece : run.pieces) {
        const std::wstring words = run.markup.text.substr(piece.begin, piece.length);
        read += words;
        // Drawn where it was measured: the rectangle holds the words in the run's font.
        const SIZE size = MeasureText(SkinFont(1), words);
        EXPECT_EQ(piece.rect.right - piece.rect.left, size.cx);
        EXPECT_EQ(piece.rect.bottom - piece.rect.top, size.cy);
        EXPECT_GE(piece.rect.left, 0);
        EXPECT_LE(piece.rect.right, text.Width());
        EXPECT_LE(piece.rect.bottom, text.Height());
        for (const RECT& other : seen) {
          RECT overlap;
          EXPECT_FALSE(IntersectRect(&overlap, &other, &piece.rect));
        }
        seen.push_back(piece.rect);
        // The pointer on any piece of a link finds that link.
        if (!run.markup.link.empty()) {
          text.OnMouseMove({(piece.rect.left + piece.rect.right) / 2,
                            (piece.rect.top + piece.rect.bottom) / 2});
          EXPECT_EQ(text.hover_run(), static_cast<int>(r));
        }
      }
    }
    // Nothing lost: only the spaces where lines break are gone.
    std::wstring whole;
    for (const CSomTextWnd::Run& run : text.runs()) whole += run.markup.text;
    whole.erase(std::remove(whole.begin(), whole.end(), L' '), whole.end());
    read.erase(std::remove(read.begin(), read.end(), L' '), read.end());
    EXPECT_EQ(read, whole);
    // The wrap taken away gives the one line back.
    text.SetWrapWidth(0);
    EXPECT_EQ(text.Width(), one_line);
    EXPECT_EQ(text.line_count(), 1);
  }
  Skin().fonts.SetTextScale(100);
}

}  // namespace
}  // namespace norvale
