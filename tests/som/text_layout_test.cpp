// The text element's layout and drawing: measured line boxes with a shared
// bottom edge and no gaps, auto-size with a width limit, the disabled colour.
#include <gtest/gtest.h>

#include "som/canvas.h"
#include "som/som_fonts.h"
#include "som/som_manager.h"
#include "som/som_skin.h"
#include "som/som_text.h"

namespace norvale {
namespace {

using test::Canvas;
using test::PaperHost;

// Each row gives the markup, the font table entry each run is measured in and each run's text. The
// expected boxes are rebuilt with MeasureText, so the test holds at any font size. The last row
// expects the bold tag to start a run of its own that is still measured in entry 1.
TEST(SomTextWnd, LaysRunsOutOnOneLineWithASharedBottomEdge) {
  const struct {
    const wchar_t* markup;
    std::vector<int> fonts;  // the font table entry each run is measured in
    std::vector<std::wstring> texts;
  } rows[] = {
      {L"plain", {1}, {L"plain"}},
      {L"small {&#font=9}large{&#/font} small", {1, 9, 1}, {L"small ", L"large", L" small"}},
      {L"{&#font=4}bold{&#font=7}{&#a=button:5}link{&#/a}", {4, 7}, {L"bold", L"link"}},
      {L"a{&#b}b{&#font=10}c", {1, 1, 10}, {L"a", L"b", L"c"}},
  };
  for (const auto& row : rows) {
    PaperHost host;
    CSomTextWnd text;
    // The element is created at (10, 20) with a 10 by 20 size and auto-size. The position must
    // survive, while the size is replaced by the laid-out one.
    text.Create(&host, 0, 0, 10, 20, 0, 0, 0, kSomVisible | kSomAutoSize);
    text.SetText(row.markup);
    const auto& runs = text.runs();
    ASSERT_EQ(runs.size(), row.fonts.size()) << testing::PrintToString(std::wstring(row.markup));
    // The line height is the tallest run's height, and every run's bottom sits on it. For runs 14
    // and 20 high, both bottoms are at 20 and the tops are at 6 and 0.
    int line = 0;
    for (size_t i = 0; i < runs.size(); ++i)
      line = std::max<int>(line, MeasureText(SkinFont(row.fonts[i]), row.texts[i]).cy);
    // Runs follow one another without gaps: each starts where the previous run's width ended.
    int x = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
      const SIZE size = MeasureText(SkinFont(row.fonts[i]), row.texts[i]);
      EXPECT_EQ(runs[i].rect.left, x) << i;
      EXPECT_EQ(runs[i].rect.right, x + size.cx) << i;
      EXPECT_EQ(runs[i].rect.bottom, line) << i;
      EXPECT_EQ(runs[i].rect.top, line - size.cy) << i;
      x += size.cx;
    }
    EXPECT_EQ(text.Width(), x) << "auto-size: the sum of the runs";
    EXPECT_EQ(text.Height(), line);
    EXPECT_EQ(text.rect().left, 10);
    EXPECT_EQ(text.rect().top, 20);
  }
}

TEST(SomTextWnd, WidthLimitCapsAutoSizeAndTheSameTextIsNotLaidOutAgain) {
  PaperHost host;
  CSomTextWnd text;
  // The limit is set before Create, so the first layout already uses it. The expected width of 30
  // means the long line is capped rather than sized to its runs.
  text.set_width_limit(30);
  text.Create(&host, 0, 0, 0, 0, 0, 0, 0, kSomVisible | kSomAutoSize);
  text.SetText(L"a rather long line of text");
  EXPECT_EQ(text.Width(), 30);
  // A second SetText of the same markup keeps everything as it is, even a size
  // the owner changed since.
  host.SetElementSize(&text, 5, 5);
  text.SetText(L"a rather long line of text");
  // The width stays at the owner's 5, which shows the unchanged markup was not laid out again.
  EXPECT_EQ(text.Width(), 5);
  // A null text leaves no runs.
  text.SetText(nullptr);
  EXPECT_TRUE(text.runs().empty());
  // Formatting is not cut at any buffer size.
  const std::wstring long_word(700, L'w');
  // Seven hundred characters plus ":42" must come back whole in source().
  text.SetTextFormat(L"%s:%d", long_word.c_str(), 42);
  EXPECT_EQ(text.source(), long_word + L":42");
}

// Counts pixels of exactly one colour in each row of a canvas.
std::vector<int> RowCounts(const Canvas& canvas, uint32_t rgb) {
  // There is one count per canvas row, starting at zero. Only exact matches count, so edge pixels
  // blended with the background in other shades are left out.
  std::vector<int> rows(canvas.height(), 0);
  for (int y = 0; y < canvas.height(); ++y)
    for (int x = 0; x < canvas.width(); ++x)
      if (canvas.Rgb(x, y) == rgb) ++rows[y];
  return rows;
}

TEST(SomTextWnd, LinksDrawInTheirColoursAndUnderlineOnlyUnderThePointer) {
  // COLORREF keeps red in the low byte. This lambda reorders the channels to 0xRRGGBB to compare
  // with Canvas::Rgb.
  auto rgb = [](COLORREF c) {
    return static_cast<uint32_t>(GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c));
  };
  const uint32_t kHover = rgb(kSomLinkHoverColour), kDefaultLink = rgb(kSomLinkColour);
  // The last row's acolor 0xc9630b is read as a COLORREF (0x00BBGGRR): red 0x0B, green 0x63, blue
  // 0xC9, which is 0x0B63C9 here.
  const uint32_t kOwn = 0x0B63C9;
  const struct {
    const wchar_t* markup;
    bool pointer_on_link;
    uint32_t colour;  // as 0xRRGGBB
    bool underlined;
  } rows[] = {
      {L"{&#a=button:1}{&#underline}Licence{&#/underline}{&#/a}", false, kDefaultLink, false},
      {L"{&#a=button:1}{&#underline}Licence{&#/underline}{&#/a}", true, kHover, true},
      {L"{&#a=button:1}Licence{&#/a}", true, kHover, false},
      {L"{&#a=button:1}{&#acolor=0xc9630b}Licence{&#/acolor}{&#/a}", false, kOwn, false},
  };
  for (const auto& row : rows) {
    PaperHost host;
    CSomTextWnd text;
    text.Create(&host, 0, 0, 0, 0, 0, 0, 0, kSomVisible | kSomAutoSize);
    text.SetText(row.markup);
    ASSERT_EQ(text.runs().size(), 1u);
    // The point at x 2, half the height, lies inside the single run starting at x 0, so hover_run
    // becomes 0. Without the move it stays -1.
    if (row.pointer_on_link) text.OnMouseMove({2, text.Height() / 2});
    EXPECT_EQ(text.hover_run(), row.pointer_on_link ? 0 : -1);
    Canvas canvas(text.Width(), text.Height());
    canvas.PaintElement(text);
    const std::vector<int> counts = RowCounts(canvas, row.colour);
    // total is every pixel of the expected colour; widest is the largest count in any one row.
    int total = 0, widest = 0;
    for (int n : counts) {
      total += n;
      widest = std::max(widest, n);
    }
    // More than 10 pixels of the colour show the run is drawn in it.
    EXPECT_GT(total, 10) << testing::PrintToString(std::wstring(row.markup));
    // An underline is one row of the colour across most of the run's width.
    EXPECT_EQ(widest > text.Width() * 3 / 4, row.underlined)
        << testing::PrintToString(std::wstring(row.markup)) << " widest row " << widest;
  }
}

TEST(SomTextWnd, DisabledTextDrawsEveryRunInTheDisabledGrey) {
  // color=255 read as a COLORREF is pure red. The link takes the link colour and the last word the
  // default one, so the enabled text has colour to lose.
  const wchar_t* markup = L"{&#color=255}red {&#a=button:1}link{&#/a} black";
  for (bool enabled : {true, false}) {
    PaperHost host;
    CSomTextWnd text;
    text.Create(&host, 0, 0, 0, 0, 0, 0, 0, kSomVisible | kSomAutoSize);
    text.SetText(markup);
    text.Enable(enabled);
    Canvas canvas(text.Width(), text.Height());
    canvas.PaintElement(text);
    // ink counts non-white pixels, coloured those whose channels differ, and darker_than_grey
    // those with any channel below 0xC7.
    int ink = 0, coloured = 0, darker_than_grey = 0;
    for (int y = 0; y < canvas.height(); ++y) {
      for (int x = 0; x < canvas.width(); ++x) {
        const uint32_t p = canvas.Rgb(x, y);
        const int r = p >> 16, g = (p >> 8) & 0xFF, b = p & 0xFF;
        // The white background is not ink.
        if (p == 0xFFFFFF) continue;
        ++ink;
        if (r != g || g != b) ++coloured;
        if (r < 0xC7 || g < 0xC7 || b < 0xC7) ++darker_than_grey;
      }
    }
    EXPECT_GT(ink, 20);
    if (enabled) {
      EXPECT_GT(coloured, 5) << "red run and blue link";
    } else {
      // Disabled, every ink pixel must be a grey with equal channels, none darker than 0xC7.
      // Blends of that grey with white also pass.
      EXPECT_EQ(coloured, 0);
      EXPECT_EQ(darker_than_grey, 0);
    }
  }
}

}  // namespace
}  // namespace norvale
