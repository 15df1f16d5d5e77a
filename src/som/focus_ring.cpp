// Drawing the focus ring.
#include "som/focus_ring.h"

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
  // The dark ring two 96-DPI pixels wide, the white line one, both whole
  // device pixels at every scale.
  const int dark = Px(2);
  Frame(hdc, ring, dark, kSomFocusRingColour);
  InflateRect(&ring, -dark, -dark);
  Frame(hdc, ring, Px(1), RGB(255, 255, 255));
}

}  // namespace norvale
