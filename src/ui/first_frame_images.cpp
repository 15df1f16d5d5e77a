// The main window's first-frame images, in its decoding order.
#include "ui/first_frame_images.h"

#include "som/som_scale.h"
#include "som/som_skin.h"

namespace norvale {

std::vector<UINT> MainWindowFirstFrameImages(UINT banner_id, int dpi) {
  std::vector<UINT> ids = {kSkinCloseButton,      kSkinLanguageButton, kSkinGlobe,
                           kSkinPanelClosedArrow, kSkinCheckBox,       kSkinProgressFill,
                           kSkinProgressTrack,    kSkinMainBackground, kSkinBannerFrame};
  // The banner sits between the banner frame and the install button, matching the first paint's
  // order, and is left out when it is 0.
  if (banner_id != 0) ids.push_back(banner_id);
  ids.push_back(kSkinInstallButton);
  ids.push_back(kSkinShadow);
  const int set_dpi = NearestSkinSetDpi(dpi);
  // At the base set the base resource ids are used as they are. Otherwise only the images that
  // belong to a skin set are swapped for that set's resource.
  if (set_dpi == kBaseDpi) return ids;
  for (UINT& id : ids)
    if (IsSkinSetImage(id)) id = SkinSetResourceId(id, set_dpi);
  return ids;
}

}  // namespace norvale
