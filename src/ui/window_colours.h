// The text colours of the installer windows (COLORREF), kept in one place so
// that their contrast against the skin they are drawn on can be checked.
#pragma once

#include <windows.h>

namespace norvale {

// On the title band.
constexpr COLORREF kTitleBandText = 0xFFFFFF;
// On the install button's accent face.
constexpr COLORREF kAccentFaceText = 0xFFFFFF;
// The options button in the grey footer, a link in look.
constexpr COLORREF kFooterLinkText = 0xC9630B;
// The installing caption, and the options panel's labels.
constexpr COLORREF kCaptionText = 0x505050;
constexpr COLORREF kPanelLabelText = 0x606060;
// The message box's lines and its outlined buttons' captions.
constexpr COLORREF kMessageText = 0x323232;
constexpr COLORREF kOutlineButtonText = 0xC06515;

}  // namespace norvale
