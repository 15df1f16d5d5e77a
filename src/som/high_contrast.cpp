// The high-contrast decisions and the look in force.
#include "som/high_contrast.h"

#include "som/som_skin.h"

namespace norvale {
namespace {

// Read and used on the windows' thread only.
bool g_look_read = false;
// While set, RefreshLook keeps the overriding look instead of reading the system's again.
bool g_overridden = false;
SomLook g_look;

// Builds a non-skin ink; `system_drawn` stays false unless the caller sets it.
SomInk Colours(COLORREF fill, COLORREF text, COLORREF border) {
  SomInk ink;
  ink.skin = false;
  ink.fill = fill;
  ink.text = text;
  ink.border = border;
  return ink;
}

}  // namespace

// Outside high contrast, or for content pictures, the default ink (skin true) hands drawing back
// to the skin. `state` is compared with the SomInkState values, and any other value draws as
// normal. For example, a button in hover gets a highlight fill with highlight-text words and
// border.
SomInk DecideInk(SomPiece piece, int state, const SomLook& look) {
  if (!look.high_contrast || piece == SomPiece::kPicture) return SomInk();
  const bool disabled = state == kInkDisabled;
  const bool lit = state == kInkHover || state == kInkPressed;
  switch (piece) {
    case SomPiece::kBackground:
      // Edged in the text colour: a borderless window on a desktop of the
      // same colour would have no edge at all.
      return Colours(look.window, CLR_INVALID, look.window_text);
    case SomPiece::kText:
      return Colours(CLR_INVALID, disabled ? look.gray_text : look.window_text, CLR_INVALID);
    case SomPiece::kLink:
      return Colours(CLR_INVALID, disabled ? look.gray_text : look.hot_light, CLR_INVALID);
    case SomPiece::kButton:
      // Under the pointer a button lights up in the highlight pair, as the
      // system's own buttons do in high contrast; its edge always shows.
      if (disabled) return Colours(look.button_face, look.gray_text, look.gray_text);
      if (lit) return Colours(look.highlight, look.highlight_text, look.highlight_text);
      return Colours(look.button_face, look.button_text, look.button_text);
    // Both are handed to the system's drawing, but only a glyph takes the highlight pair under the
    // pointer; a check box keeps the text colour.
    case SomPiece::kCheckBox:
    case SomPiece::kGlyph: {
      SomInk ink = Colours(CLR_INVALID, disabled ? look.gray_text : look.window_text, CLR_INVALID);
      if (lit && piece == SomPiece::kGlyph)
        ink = Colours(look.highlight, look.highlight_text, CLR_INVALID);
      ink.system_drawn = true;
      return ink;
    }
    // The ring has only a border, in the highlight colour.
    case SomPiece::kFocusRing:
      return Colours(CLR_INVALID, CLR_INVALID, look.highlight);
    case SomPiece::kProgressTrack:
      return Colours(look.window, CLR_INVALID, look.window_text);
    case SomPiece::kProgressFill:
      return Colours(look.highlight, CLR_INVALID, CLR_INVALID);
    // Never reached with high contrast on, since pictures return at the top; it falls to the
    // default ink below.
    case SomPiece::kPicture:
      break;
  }
  return SomInk();
}

// Any id not listed counts as a content picture, which DecideInk leaves to the skin.
SomPiece PieceOfImage(UINT resource_id) {
  switch (resource_id) {
    case kSkinCheckBox:
      return SomPiece::kCheckBox;
    case kSkinCloseButton:
    case kSkinLanguageButton:
    case kSkinPanelClosedArrow:
    case kSkinPanelOpenArrow:
    case kSkinGlobe:
      return SomPiece::kGlyph;
    case kSkinProgressTrack:
      return SomPiece::kProgressTrack;
    case kSkinProgressFill:
      return SomPiece::kProgressFill;
    default:
      return SomPiece::kPicture;
  }
}

// `cell % 4` is the state in SomInkState order, and for the check box `cell / 4` is its group. For
// example, cell 6 is state 2 (pressed, so hot and pushed) in group 1 (checked). The close button
// and the globe fall to the default and give false. `glyph` may be null, in which case the call
// only answers whether the system draws the image.
bool SystemGlyphOf(UINT resource_id, int cell, SystemGlyph* glyph) {
  const int state = cell % 4;
  UINT flags = 0;
  if (state == kInkHover) flags |= DFCS_HOT;
  if (state == kInkPressed) flags |= DFCS_HOT | DFCS_PUSHED;
  if (state == kInkDisabled) flags |= DFCS_INACTIVE;
  SystemGlyph found;
  switch (resource_id) {
    case kSkinCheckBox: {
      const int group = cell / 4;  // unchecked, checked, indeterminate
      found.type = DFC_BUTTON;
      found.state = DFCS_BUTTONCHECK | flags;
      if (group == 1) found.state |= DFCS_CHECKED;
      // An indeterminate box swaps the check style for the three-state one rather than adding to
      // it.
      if (group == 2) found.state = DFCS_BUTTON3STATE | DFCS_CHECKED | flags;
      break;
    }
    case kSkinLanguageButton:
    case kSkinPanelClosedArrow:
      found = {DFC_SCROLL, DFCS_SCROLLDOWN | DFCS_FLAT | flags};
      break;
    case kSkinPanelOpenArrow:
      found = {DFC_SCROLL, DFCS_SCROLLUP | DFCS_FLAT | flags};
      break;
    default:
      return false;
  }
  if (glyph) *glyph = found;
  return true;
}

SomLook ReadSystemLook() {
  SomLook look;
  look.high_contrast = SystemHighContrastOn();
  look.window = GetSysColor(COLOR_WINDOW);
  look.window_text = GetSysColor(COLOR_WINDOWTEXT);
  look.hot_light = GetSysColor(COLOR_HOTLIGHT);
  look.button_face = GetSysColor(COLOR_BTNFACE);
  look.button_text = GetSysColor(COLOR_BTNTEXT);
  look.gray_text = GetSysColor(COLOR_GRAYTEXT);
  look.highlight = GetSysColor(COLOR_HIGHLIGHT);
  look.highlight_text = GetSysColor(COLOR_HIGHLIGHTTEXT);
  return look;
}

// Reads the system's look lazily, on first use. The reference is to the shared look, so what it
// shows changes after RefreshLook or OverrideLook.
const SomLook& CurrentLook() {
  if (!g_look_read) RefreshLook();
  return g_look;
}

// Marked as read even while overridden, so CurrentLook does not replace the override.
void RefreshLook() {
  g_look_read = true;
  if (!g_overridden) g_look = ReadSystemLook();
}

// A null look clears the override and rereads the system's look at once.
void OverrideLook(const SomLook* look) {
  g_overridden = look != nullptr;
  g_look_read = true;
  g_look = look ? *look : ReadSystemLook();
}

}  // namespace norvale
