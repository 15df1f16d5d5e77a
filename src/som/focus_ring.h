// The skin's keyboard focus ring: a dark band with a white one inside it,
// each two pixels wide, drawn just outside what has the focus, so it reads on
// the white panels (the dark band) and on the blue title band (the white one)
// alike; never the system's dotted rectangle.
#pragma once

#include <windows.h>

namespace norvale {

constexpr COLORREF kSomFocusRingColour = 0x964A0A;
// How far the ring's outer edge lies outside what it surrounds, at 96 DPI.
constexpr int kSomFocusRingOutset = 4;

// The pixels the ring around `target` covers (client coordinates).
RECT FocusRingBounds(const RECT& target);
void PaintFocusRing(HDC hdc, const RECT& target);

}  // namespace norvale
