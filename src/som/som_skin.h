// The process-wide skin: the toolkit's fonts, the white brush of the options
// window and every shared image, each loaded on its first draw.
#pragma once

#include <windows.h>

#include "som/som_bitmap.h"
#include "som/som_fonts.h"

namespace norvale {

// Resource ids of the skin images and of the images the windows load on demand,
// in the 96-DPI set (som_scale.h gives the other sets' ids).
enum SkinImageId : UINT {
  kSkinCheckBox = 10003,
  kSkinShadow = 10005,
  kSkinMessageBoxBackground = 10015,
  kSkinDialogButton = 10016,
  kSkinMessageIcon = 10018,
  kSkinCloseButton = 10019,
  kSkinGlobe = 10020,
  kSkinBannerFrame = 10021,
  kSkinMainBackground = 10022,
  kSkinPanelBackground = 10023,
  kSkinInstallButton = 10025,
  kSkinPanelClosedArrow = 10026,
  kSkinLanguageButton = 10027,
  kSkinPathBox = 10031,
  kSkinPanelOpenArrow = 10032,
  kSkinBannerFirst = 10101,  // 10101 to 10104, one per language
  kSkinLogoFirst = 10105,    // 10105 and 10106
  kSkinProgressFill = 507,
  kSkinProgressTrack = 508,
};

struct CSomSkin {
  CSomSkin();
  ~CSomSkin();
  CSomSkin(const CSomSkin&) = delete;
  CSomSkin& operator=(const CSomSkin&) = delete;

  CSomFontTable fonts;
  HBRUSH white_brush;

  CSomBitmap9Part main_background;
  CSomBitmap9Part panel_background;
  CSomBitmap9Part main_background_alt;
  CSomBitmap9Part message_box_background;
  CSomBitmap9Part shadow;
  CSomBitmap check_box;
  CSomBitmapHorizen3Part install_button;
  CSomBitmap panel_closed_arrow;
  CSomBitmap panel_open_arrow;
  CSomBitmap close_button;
  CSomBitmapHorizen3Part path_box;
  CSomBitmap language_button;
  CSomBitmapHorizen3Part dialog_button;
  CSomBitmap globe;
  CSomBitmap message_icon;  // information, warning, error
  CSomBitmap banner_frame;
};

// Made on first use and kept until the process ends.
CSomSkin& Skin();
// Draws the toolkit at `dpi` from now on: fonts and images at that size, the
// nearest drawn image set. The windows lay themselves out again after it.
void ApplySkinDpi(int dpi);
// Makes the toolkit's texts `percent` of their size from now on (the user's
// text size; the skin starts at the system's). The windows measure their
// texts and lay themselves out again after it.
void ApplySkinTextScale(int percent);
inline HFONT SkinFont(int number) { return Skin().fonts.Get(number); }

}  // namespace norvale
