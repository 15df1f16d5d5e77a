// The one scale of the skinned windows: their geometry is written at 96 DPI
// and turned into device pixels here, and the skin image set drawn for a
// resolution is chosen here.
#pragma once

#include <windows.h>

namespace norvale {

constexpr int kBaseDpi = 96;

// value * dpi / 96, rounded to the nearest pixel (halves away from zero, as
// MulDiv does); a dpi of 0 or less leaves the value as it is.
int ScaleToDpi(int value, int dpi);

// The resolution the toolkit draws at now (96 until a window says otherwise).
int SkinDpi();
void SetSkinDpi(int dpi);
// A 96-DPI length in the device pixels of SkinDpi().
inline int Px(int value) { return ScaleToDpi(value, SkinDpi()); }

// The resolutions the skin images are drawn at: 100, 125, 150 and 200 %.
constexpr int kSkinSetDpis[] = {96, 120, 144, 192};

// The drawn set closest to `dpi`; between two sets equally close, the larger
// one, since shrinking an image keeps its lines sharper than enlarging it.
int NearestSkinSetDpi(int dpi);
// Whether `id` is a skin image that is drawn in every set.
bool IsSkinSetImage(UINT id);
// The resource id of image `id` in the set drawn for `set_dpi`: the 96-DPI set
// keeps the ids it always had; each other set lies at a fixed offset above
// every other resource. `id` itself for images that have no sets.
UINT SkinSetResourceId(UINT id, int set_dpi);

}  // namespace norvale
