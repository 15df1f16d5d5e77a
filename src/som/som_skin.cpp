// The skin object and its image geometry (split columns and rows, cell counts).
#include "som/som_skin.h"

#include "common/os_facts.h"
#include "som/som_scale.h"

namespace norvale {

CSomSkin::CSomSkin()
    : fonts(L"Segoe UI", SkinDpi(), CurrentOsFacts().TextScalePercent()),
      white_brush(CreateSolidBrush(0xFFFFFF)),
      main_background(kSkinMainBackground, 4, 5, 290, 290 + 70),
      panel_background(kSkinPanelBackground, 2, 4, 30, 60),
      main_background_alt(kSkinMainBackground, 4, 5, 300, 350),
      message_box_background(kSkinMessageBoxBackground, 25, 75, 38, 42),
      shadow(kSkinShadow, 30, 180, 30, 113),
      check_box(kSkinCheckBox, 12),
      install_button(kSkinInstallButton, 20, 186, 4),
      panel_closed_arrow(kSkinPanelClosedArrow, 4),
      panel_open_arrow(kSkinPanelOpenArrow, 4),
      close_button(kSkinCloseButton, 4),
      path_box(kSkinPathBox, 5, 370, 4),
      language_button(kSkinLanguageButton, 4),
      dialog_button(kSkinDialogButton, 5, 40, 4),
      globe(kSkinGlobe),
      message_icon(kSkinMessageIcon, 3),
      banner_frame(kSkinBannerFrame) {}

CSomSkin::~CSomSkin() {
  if (white_brush) DeleteObject(white_brush);
}

void ApplySkinDpi(int dpi) {
  SetSkinDpi(dpi);
  // Images follow on their next draw; the fonts are made again now, so the
  // next measurement already has the new size.
  Skin().fonts.SetDpi(SkinDpi());
}

void ApplySkinTextScale(int percent) { Skin().fonts.SetTextScale(percent); }

CSomSkin& Skin() {
  static CSomSkin skin;
  return skin;
}

}  // namespace norvale
