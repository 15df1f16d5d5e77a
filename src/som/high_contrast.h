// High contrast: when the user asked Windows for it, the skinned windows give
// up their own colours and pictures and draw from the system's colours (window,
// text, links, button face and text, grey text, highlight), with the system's
// own check boxes and arrows. Only content pictures (banner, logo, the message
// icon) keep their pixels. What each piece of a window draws with is decided
// here, in plain functions; the elements only carry the decision out.
#pragma once

#include <windows.h>

namespace norvale {

// The colours the user's settings ask for, and whether high contrast is on.
struct SomLook {
  bool high_contrast = false;
  COLORREF window = 0xFFFFFF;
  COLORREF window_text = 0x000000;
  COLORREF hot_light = 0xCC6600;
  COLORREF button_face = 0xF0F0F0;
  COLORREF button_text = 0x000000;
  COLORREF gray_text = 0x6D6D6D;
  COLORREF highlight = 0xD77800;
  COLORREF highlight_text = 0xFFFFFF;
};

// What a window is made of, as far as colours go.
enum class SomPiece {
  kBackground,     // a window's own surface
  kText,           // words that are not a link
  kLink,
  kButton,         // a push button's face, border and caption
  kCheckBox,       // the box beside a check box's words
  kGlyph,          // a small picture standing for an action (close, menu, unfold)
  kFocusRing,
  kPicture,        // content: banner, logo, the message's icon
  kProgressTrack,
  kProgressFill,
};

// In the order of the button face cells.
enum SomInkState { kInkNormal = 0, kInkHover = 1, kInkPressed = 2, kInkDisabled = 3 };

// How one piece is drawn. `skin`: the skin's picture and the element's own
// colours, as without high contrast; otherwise the colours below (CLR_INVALID:
// that part is not drawn), and `system_drawn` hands the box or glyph to the
// system (DrawFrameControl), which draws it in the same colours.
struct SomInk {
  bool skin = true;
  bool system_drawn = false;
  COLORREF fill = CLR_INVALID;
  COLORREF text = CLR_INVALID;
  COLORREF border = CLR_INVALID;
};

SomInk DecideInk(SomPiece piece, int state, const SomLook& look);

// Which piece a skin image is, by its resource id in the 96-DPI set.
SomPiece PieceOfImage(UINT resource_id);

// The system's drawing of a skin glyph or check box image: DrawFrameControl's
// type and state for the image's cell. False when the toolkit draws it itself
// (the close cross: the system draws its own from the Marlett font, which a
// system may lack) or leaves it out (the globe beside the language's name).
struct SystemGlyph {
  UINT type = 0;
  UINT state = 0;
};
bool SystemGlyphOf(UINT resource_id, int cell, SystemGlyph* glyph);

// The look every skinned window draws with: the system's, read on first use
// and again by RefreshLook (the windows call it on WM_SETTINGCHANGE and
// WM_SYSCOLORCHANGE), unless OverrideLook gave another.
const SomLook& CurrentLook();
inline bool HighContrast() { return CurrentLook().high_contrast; }
void RefreshLook();
// Draws with `look` from now on (a picture of the high-contrast windows, and
// tests); nullptr goes back to the system's.
void OverrideLook(const SomLook* look);
// The running system's look: SPI_GETHIGHCONTRAST and GetSysColor.
SomLook ReadSystemLook();
// Whether Windows has high contrast on (HCF_HIGHCONTRASTON). Alone in its own
// source file, so that a picture program can link its own answer instead.
bool SystemHighContrastOn();

}  // namespace norvale
