// Drawing the focus ring.
#include "som/focus_ring.h"

#include "som/high_contrast.h"
#include "som/som_scale.h"

namespace norvale {
namespace {

void Frame(HDC hdc, RECT rect, int thickness, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  if (!brush) return;
  for (int i = 0; i < thickness; ++i) {
    FrameRect(hdc, &rect, brush);
    InflateRect(&rect, -1, -1);
  }
  DeleteObject(brush);
}

}  // namespace

RECT FocusRingBounds(const RECT& target) {
  RECT bounds = target;
  InflateRect(&bounds, Px(kSomFocusRingOutset), Px(kSomFocusRingOutset));
  return bounds;
}

void PaintFocusRing(HDC hdc, const RECT& target) {
  RECT ring = FocusRingBounds(target);
  // Both bands two 96-DPI pixels wide, whole device pixels at every scale:
  // on the title band only the white one shows, and a hairline there was
  // all but invisible.
  const int band = Px(2);
  const SomInk ink = DecideInk(SomPiece::kFocusRing, kInkNormal, CurrentLook());
  // In high contrast both bands take the user's highlight colour.
  Frame(hdc, ring, band, ink.skin ? kSomFocusRingColour : ink.border);
  InflateRect(&ring, -band, -band);
  Frame(hdc, ring, band, ink.skin ? RGB(255, 255, 255) : ink.border);
}

}  // namespace norvale
