// Drawing the focus ring.
#include "som/focus_ring.h"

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
  InflateRect(&bounds, kSomFocusRingOutset, kSomFocusRingOutset);
  return bounds;
}

void PaintFocusRing(HDC hdc, const RECT& target) {
  RECT ring = FocusRingBounds(target);
  Frame(hdc, ring, 2, kSomFocusRingColour);
  InflateRect(&ring, -2, -2);
  Frame(hdc, ring, 1, RGB(255, 255, 255));
}

}  // namespace norvale
