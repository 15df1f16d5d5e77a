// Drawing in the user's high-contrast colours.
#include "som/high_contrast_paint.h"

#include "som/som_scale.h"
#include "som/som_skin.h"

namespace norvale {
namespace {

// An x of two strokes across the middle of `box`, two fifths of its height.
void PaintCross(HDC hdc, const RECT& box, COLORREF colour) {
  HPEN pen = CreatePen(PS_SOLID, Px(2), colour);
  if (!pen) return;
  HGDIOBJ previous = SelectObject(hdc, pen);
  const int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
  // Each arm reaches a fifth of the height from the centre. With a height of 20, arm is 4 and the
  // strokes run from cx-4 to cx+5.
  const int arm = (box.bottom - box.top) / 5;
  MoveToEx(hdc, cx - arm, cy - arm, nullptr);
  // LineTo leaves out its end pixel, hence the extra 1 to make the stroke symmetric.
  LineTo(hdc, cx + arm + 1, cy + arm + 1);
  MoveToEx(hdc, cx + arm, cy - arm, nullptr);
  LineTo(hdc, cx - arm - 1, cy + arm + 1);
  // The pen is put back out of the DC before it is deleted.
  SelectObject(hdc, previous);
  DeleteObject(pen);
}

}  // namespace

// The fill goes first so that the frame lies on top of it.
void PaintInkBox(HDC hdc, const RECT& rect, const SomInk& ink) {
  if (ink.fill != CLR_INVALID) {
    if (HBRUSH brush = CreateSolidBrush(ink.fill)) {
      FillRect(hdc, &rect, brush);
      DeleteObject(brush);
    }
  }
  if (ink.border != CLR_INVALID) {
    if (HBRUSH brush = CreateSolidBrush(ink.border)) {
      FrameRect(hdc, &rect, brush);
      DeleteObject(brush);
    }
  }
}

void PaintSkinBackground(HDC hdc, CSomBitmap& image, int width, int height) {
  const SomInk ink = DecideInk(SomPiece::kBackground, kInkNormal, CurrentLook());
  if (ink.skin) {
    image.DrawStretched(hdc, 0, 0, width, height, 0);
    return;
  }
  PaintInkBox(hdc, {0, 0, width, height}, ink);
}

// A non-system ink is a plain box. The close button is a glyph, but it gets a box with a drawn
// cross instead of DrawFrameControl. The other glyphs and the check box go to the system; a glyph
// SystemGlyphOf refuses, such as the globe, still returns true with nothing drawn.
bool PaintImageInLook(HDC hdc, CSomBitmap& image, int x, int y, int cell) {
  const UINT id = image.resource_id();
  const SomPiece piece = PieceOfImage(id);
  const SomInk ink = DecideInk(piece, cell % 4, CurrentLook());
  if (ink.skin) return false;
  const int width = image.GetCellWidth(), height = image.GetCellHeight();
  RECT box = {x, y, x + width, y + height};
  if (!ink.system_drawn) {
    PaintInkBox(hdc, box, ink);
    return true;
  }
  if (id == kSkinCloseButton) {
    PaintInkBox(hdc, box, ink);
    PaintCross(hdc, box, ink.text);
    return true;
  }
  SystemGlyph glyph;
  if (!SystemGlyphOf(id, cell, &glyph)) return true;
  // With Px(1) of 1 and a 16-pixel-high cell, the square is 14 pixels a side, starting at (x+1,
  // y+1).
  if (piece == SomPiece::kCheckBox) {
    // The square the skin's box stands in, one pixel in from the cell's corner.
    const int inset = Px(1), side = height - 2 * inset;
    box = {x + inset, y + inset, x + inset + side, y + inset + side};
  }
  DrawFrameControl(hdc, &box, glyph.type, glyph.state);
  return true;
}

// The plate is added only for images with alpha, and only in high contrast.
void PaintPicture(HDC hdc, CSomBitmap& image, int x, int y) {
  if (HighContrast() && image.HasAlpha()) {
    SomInk plate;
    plate.fill = 0xFFFFFF;
    PaintInkBox(hdc, {x, y, x + image.GetCellWidth(), y + image.GetCellHeight()}, plate);
  }
  image.Draw(hdc, x, y, 0);
}

// Outside the skin the ink's text colour is used regardless of `enabled`, since DecideInk already
// picked grey text for the disabled state.
COLORREF InkTextColour(const SomInk& ink, bool enabled, COLORREF own, COLORREF own_disabled) {
  if (!ink.skin) return ink.text;
  return enabled ? own : own_disabled;
}

}  // namespace norvale
