// High contrast: what each piece of a window draws with (a table), and a
// small window drawn through the toolkit with the high-contrast look handed
// in, read back pixel by pixel.
#include <gtest/gtest.h>

#include <string>

#include "som/canvas.h"
#include "som/focus_ring.h"
#include "som/high_contrast.h"
#include "som/high_contrast_paint.h"
#include "som/progress_bar.h"
#include "som/som_controls.h"
#include "som/som_skin.h"
#include "som/som_text.h"

namespace norvale {
namespace {

using test::Canvas;
using test::PaperHost;

// A scheme whose colours all differ, so that every row tells them apart.
SomLook Scheme() {
  // Every slot gets a different colour, so a table row or pixel check can show which slot was
  // used.
  SomLook look;
  look.high_contrast = true;
  look.window = 0x000000;
  look.window_text = 0xFFFFFF;
  look.hot_light = 0x00FFFF;
  look.button_face = 0x202020;
  look.button_text = 0xE0E0E0;
  look.gray_text = 0x00C000;
  look.highlight = 0xFFFF00;
  look.highlight_text = 0x101010;
  return look;
}

uint32_t Rgb(COLORREF colour) {
  // A COLORREF stores 0x00BBGGRR, while Canvas::Rgb reads 0xRRGGBB, so the bytes are swapped. For
  // example, hot_light 0x00FFFF becomes 0xFFFF00.
  return (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
}

// Puts the system's look back whatever the test did.
class HandedLook {
 public:
  // The override lasts for the object's lifetime. The destructor restores the system's look even
  // when a failed ASSERT leaves the scope early.
  explicit HandedLook(const SomLook& look) { OverrideLook(&look); }
  ~HandedLook() { OverrideLook(nullptr); }
};

TEST(HighContrast, EachPieceDrawsWithTheUsersColours) {
  const SomLook on = Scheme();
  SomLook off = on;
  off.high_contrast = false;
  // CLR_INVALID marks a slot that the piece does not draw at all.
  constexpr COLORREF none = CLR_INVALID;
  const struct {
    const char* what;
    SomPiece piece;
    int state;
    bool skin, system_drawn;
    COLORREF fill, text, border;
  } rows[] = {
      {"surface", SomPiece::kBackground, kInkNormal, false, false, on.window, none, on.window_text},
      {"words", SomPiece::kText, kInkNormal, false, false, none, on.window_text, none},
      {"words unavailable", SomPiece::kText, kInkDisabled, false, false, none, on.gray_text, none},
      {"link", SomPiece::kLink, kInkNormal, false, false, none, on.hot_light, none},
      {"link under the pointer", SomPiece::kLink, kInkHover, false, false, none, on.hot_light,
       none},
      {"link unavailable", SomPiece::kLink, kInkDisabled, false, false, none, on.gray_text, none},
      {"button", SomPiece::kButton, kInkNormal, false, false, on.button_face, on.button_text,
       on.button_text},
      {"button under the pointer", SomPiece::kButton, kInkHover, false, false, on.highlight,
       on.highlight_text, on.highlight_text},
      {"button pressed", SomPiece::kButton, kInkPressed, false, false, on.highlight,
       on.highlight_text, on.highlight_text},
      {"button unavailable", SomPiece::kButton, kInkDisabled, false, false, on.button_face,
       on.gray_text, on.gray_text},
      {"check box", SomPiece::kCheckBox, kInkNormal, false, true, none, on.window_text, none},
      {"check box unavailable", SomPiece::kCheckBox, kInkDisabled, false, true, none, on.gray_text,
       none},
      {"glyph", SomPiece::kGlyph, kInkNormal, false, true, none, on.window_text, none},
      {"glyph under the pointer", SomPiece::kGlyph, kInkHover, false, true, on.highlight,
       on.highlight_text, none},
      {"glyph unavailable", SomPiece::kGlyph, kInkDisabled, false, true, none, on.gray_text, none},
      {"focus ring", SomPiece::kFocusRing, kInkNormal, false, false, none, none, on.highlight},
      {"banner or logo", SomPiece::kPicture, kInkNormal, true, false, none, none, none},
      {"progress track", SomPiece::kProgressTrack, kInkNormal, false, false, on.window, none,
       on.window_text},
      {"progress fill", SomPiece::kProgressFill, kInkNormal, false, false, on.highlight, none,
       none},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // Each row is decided against the high-contrast scheme, and every colour slot must match
    // exactly.
    const SomInk ink = DecideInk(row.piece, row.state, on);
    EXPECT_EQ(ink.skin, row.skin);
    EXPECT_EQ(ink.system_drawn, row.system_drawn);
    EXPECT_EQ(ink.fill, row.fill);
    EXPECT_EQ(ink.text, row.text);
    EXPECT_EQ(ink.border, row.border);
    // Without high contrast every piece keeps the skin.
    const SomInk plain = DecideInk(row.piece, row.state, off);
    EXPECT_TRUE(plain.skin);
    EXPECT_FALSE(plain.system_drawn);
  }
}

// Skin image ids map to pieces, and some cells map to a system-drawn glyph instead. For example,
// check box cell 10 (indeterminate, pressed) becomes a three-state button that is checked, hot and
// pushed.
TEST(HighContrast, SkinImagesAreGlyphsOrContent) {
  const struct {
    UINT id;
    int cell;
    SomPiece piece;
    bool system_glyph;
    UINT type, state;
  } rows[] = {
      {kSkinCheckBox, 0, SomPiece::kCheckBox, true, DFC_BUTTON, DFCS_BUTTONCHECK},
      {kSkinCheckBox, 5, SomPiece::kCheckBox, true, DFC_BUTTON,
       DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_HOT},
      {kSkinCheckBox, 7, SomPiece::kCheckBox, true, DFC_BUTTON,
       DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_INACTIVE},
      {kSkinCheckBox, 10, SomPiece::kCheckBox, true, DFC_BUTTON,
       DFCS_BUTTON3STATE | DFCS_CHECKED | DFCS_HOT | DFCS_PUSHED},
      {kSkinCloseButton, 1, SomPiece::kGlyph, false, 0, 0},
      {kSkinLanguageButton, 0, SomPiece::kGlyph, true, DFC_SCROLL, DFCS_SCROLLDOWN | DFCS_FLAT},
      {kSkinPanelClosedArrow, 3, SomPiece::kGlyph, true, DFC_SCROLL,
       DFCS_SCROLLDOWN | DFCS_FLAT | DFCS_INACTIVE},
      {kSkinPanelOpenArrow, 0, SomPiece::kGlyph, true, DFC_SCROLL, DFCS_SCROLLUP | DFCS_FLAT},
      {kSkinGlobe, 0, SomPiece::kGlyph, false, 0, 0},
      {kSkinProgressTrack, 0, SomPiece::kProgressTrack, false, 0, 0},
      {kSkinProgressFill, 0, SomPiece::kProgressFill, false, 0, 0},
      {kSkinBannerFirst, 0, SomPiece::kPicture, false, 0, 0},
      {kSkinLogoFirst + 1, 0, SomPiece::kPicture, false, 0, 0},
      {kSkinMessageIcon, 0, SomPiece::kPicture, false, 0, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.id << " cell " << row.cell);
    EXPECT_EQ(PieceOfImage(row.id), row.piece);
    SystemGlyph glyph;
    // An ASSERT here leaves the whole test, so the rows after a mismatch are not checked. Type and
    // state are compared only for rows that map to a system glyph.
    ASSERT_EQ(SystemGlyphOf(row.id, row.cell, &glyph), row.system_glyph);
    if (!row.system_glyph) continue;
    EXPECT_EQ(glyph.type, row.type);
    EXPECT_EQ(glyph.state, row.state);
  }
}

// A message box's surface: what the skinned windows paint under their elements.
class BoxHost : public PaperHost {
 public:
  // Painting the message box's skin background lets the test see whether high contrast replaces
  // it.
  void PaintBackground(HDC hdc, const RECT*) override {
    PaintSkinBackground(hdc, Skin().message_box_background, kWidth, kHeight);
  }
  static constexpr int kWidth = 320, kHeight = 120;
};

// How many pixels of `area` are `colour` (0xRRGGBB). Words are drawn
// smoothed, so their edges are blends: the full colour is what tells.
int CountPixels(const Canvas& canvas, const RECT& area, uint32_t colour) {
  // Only exact colour matches are counted, which is why smoothed word edges do not count.
  int count = 0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x)
      if (canvas.Rgb(x, y) == colour) ++count;
  return count;
}

TEST(HighContrast, AWindowDrawnInTheUsersColours) {
  const SomLook look = Scheme();
  BoxHost host;
  CSomTextWnd words, link;
  // The words get their own grey, so the check below can show that high contrast ignores it.
  words.SetDefaultColor(0x323232);
  words.Create(&host, 0, 0, 20, 16, 0, 0, 0, kSomVisible | kSomAutoSize);
  words.SetText(L"Setup could not continue");
  link.Create(&host, 0, 0, 20, 44, 0, 0, 0, kSomVisible | kSomAutoSize);
  link.SetText(L"{&#a=button:5}Licence agreement{&#/a}");
  CSomButton4 button;
  button.set_background(&Skin().dialog_button);
  // The button likewise gets its own caption colour, which must not appear anywhere inside its
  // face.
  button.set_text_colour(0xC06515);
  button.Create(&host, 0, 0, 200, 16, 100, 30, 9, kSomVisible);
  button.SetText(L"OK");
  CLFCheckBox box;
  box.Create(&host, 0, 0, 20, 80, 0, 0, 7, kSomVisible | kSomAutoSize);
  box.SetText(L"I accept");
  box.SetCheck(true);
  CSomWndTipImpl<CSomButton3> close;
  close.SetFaceImage(&Skin().close_button);
  close.Create(&host, 0, 0, 280, 80, 0, 0, 8, kSomVisible | kSomAutoSize);
  // Entering the close button puts it in the hover state, which the checks below expect to see
  // lit.
  close.OnMouseEnter({1, 1});
  C2LayerProgressBar bar;
  bar.Create(&host, nullptr, kSkinProgressTrack, kSkinProgressFill);
  bar.SetPosition(20, 108);
  bar.SetPos(40);  // the fill ends at x 20 + 220

  // With this scheme, window is 0x000000 and text is 0xFFFFFF.
  const uint32_t window = Rgb(look.window), text = Rgb(look.window_text);
  {
    // The look is handed in only inside this block. Leaving the block restores the system look for
    // the plain painting below.
    HandedLook handed(look);
    Canvas canvas(BoxHost::kWidth, BoxHost::kHeight);
    host.PaintAll(canvas);

    EXPECT_EQ(canvas.Rgb(150, 70), window) << "the surface is the window colour";
    // (0, 60) lies on the left edge and (160, 0) on the top edge of the message box, where the
    // 1-pixel border is drawn.
    EXPECT_EQ(canvas.Rgb(0, 60), text) << "edged in the text colour";
    EXPECT_EQ(canvas.Rgb(160, 0), text);

    EXPECT_GT(CountPixels(canvas, words.rect(), text), 20) << "words in the text colour";
    EXPECT_EQ(CountPixels(canvas, words.rect(), 0x323232), 0) << "not in their own grey";
    EXPECT_GT(CountPixels(canvas, link.rect(), Rgb(look.hot_light)), 20)
        << "a link in the hot-light colour";
    EXPECT_EQ(CountPixels(canvas, link.rect(), Rgb(kSomLinkColour)), 0);

    const RECT face = button.rect();
    const uint32_t button_text = Rgb(look.button_text), button_face = Rgb(look.button_face);
    // Each sample sits mid-way along one of the face's four edges, the 1-pixel rim.
    for (POINT edge : {POINT{face.left, face.top + 15}, POINT{face.right - 1, face.top + 15},
                       POINT{face.left + 50, face.top}, POINT{face.left + 50, face.bottom - 1}})
      EXPECT_EQ(canvas.Rgb(edge.x, edge.y), button_text) << "the button's 1-px border at "
                                                         << edge.x << "," << edge.y;
    EXPECT_EQ(canvas.Rgb(face.left + 3, face.top + 3), button_face) << "the button's face";
    const RECT inside = {face.left + 1, face.top + 1, face.right - 1, face.bottom - 1};
    EXPECT_GT(CountPixels(canvas, inside, button_text), 5) << "the caption in button text";
    EXPECT_EQ(CountPixels(canvas, inside, Rgb(0xC06515)), 0) << "not in its own colour";

    // The system draws the box, in the system's colours.
    const RECT square = {box.rect().left, box.rect().top, box.rect().left + 17,
                         box.rect().top + 17};
    // The check box is drawn by the system, so its square shows the system's COLOR_WINDOW rather
    // than a colour from the scheme.
    EXPECT_GT(CountPixels(canvas, square, Rgb(GetSysColor(COLOR_WINDOW))), 20)
        << "the system's check box";
    EXPECT_EQ(CountPixels(canvas, square, 0x1565C0), 0) << "not the skin's blue box";
    // The close button under the pointer: lit in the highlight pair.
    EXPECT_GT(CountPixels(canvas, close.rect(), Rgb(look.highlight)), 100)
        << "the close button lit";
    EXPECT_GT(CountPixels(canvas, close.rect(), Rgb(look.highlight_text)), 10) << "and its cross";
    EXPECT_EQ(CountPixels(canvas, close.rect(), 0xE81123), 0) << "not the skin's red";
    const RECT beside = {box.rect().left + 25, box.rect().top, box.rect().right,
                         box.rect().bottom};
    EXPECT_GT(CountPixels(canvas, beside, text), 10) << "the box's words";

    // Row 111 lies inside the bar, which starts at y 108. x 100 is left of the fill's end at 240,
    // and x 300 is right of it. (300, 108) is the track's top edge.
    EXPECT_EQ(canvas.Rgb(100, 111), Rgb(look.highlight)) << "the progress bar's fill";
    EXPECT_EQ(canvas.Rgb(300, 111), window) << "its track";
    EXPECT_EQ(canvas.Rgb(300, 108), text) << "edged in the text colour";

    // The grey ground differs from every scheme colour. The loop checks the kSomFocusRingOutset
    // columns just left of the ring's rectangle, at y 20.
    Canvas ring(40, 40, 0xFF808080);
    PaintFocusRing(ring.dc(), {12, 12, 28, 28});
    for (int x = 12 - kSomFocusRingOutset; x < 12; ++x)
      EXPECT_EQ(ring.Rgb(x, 20), Rgb(look.highlight)) << "the focus ring in the highlight";
  }
  // Handed back, the same window is the skin again.
  Canvas plain(BoxHost::kWidth, BoxHost::kHeight);
  host.PaintAll(plain);
  // Once the look is handed back, the surface and the words no longer use the scheme's colours.
  EXPECT_NE(plain.Rgb(150, 70), window);
  EXPECT_EQ(CountPixels(plain, words.rect(), text), 0);
}

}  // namespace
}  // namespace norvale
