// Carrying out the high-contrast decisions on a device context.
#pragma once

#include <windows.h>

#include "som/high_contrast.h"
#include "som/som_bitmap.h"

namespace norvale {

// Fills `rect` with the ink's fill and frames it one pixel wide in its border
// colour (each only when the ink has it).
void PaintInkBox(HDC hdc, const RECT& rect, const SomInk& ink);

// A window's surface at `width` x `height`: the skin's nine-part image, or in
// high contrast the window colour.
void PaintSkinBackground(HDC hdc, CSomBitmap& image, int width, int height);

// Draws cell `cell` of a skin image at (x, y) as the look in force says: true
// when that is done (the system's glyph or box, a plain bar, or nothing for a
// glyph the system lacks); false when the skin's own picture is to be drawn.
bool PaintImageInLook(HDC hdc, CSomBitmap& image, int x, int y, int cell);
// Cell `cell` of a skin image at (x, y): as the look says, else the skin's own.
inline void DrawImageInLook(HDC hdc, CSomBitmap& image, int x, int y, int cell) {
  if (!PaintImageInLook(hdc, image, x, y, cell)) image.Draw(hdc, x, y, cell);
}

// A content picture at (x, y). One with see-through parts was drawn for the
// skin's light surfaces (the logo's dark wordmark): in high contrast it keeps
// a white plate of its own size behind it, or it could vanish on a dark window.
void PaintPicture(HDC hdc, CSomBitmap& image, int x, int y);

// The colour of a button's or a box's words: the element's own (grey when it
// is unavailable) unless the look decides.
COLORREF InkTextColour(const SomInk& ink, bool enabled, COLORREF own, COLORREF own_disabled);

}  // namespace norvale
