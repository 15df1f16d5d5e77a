// Scaling 96-DPI geometry and choosing the skin set.
#include "som/som_scale.h"

#include <cstdlib>

namespace norvale {
namespace {

int g_skin_dpi = kBaseDpi;

// Offsets of the 125, 150 and 200 % sets. With the progress images moved to
// 10507 and 10508 first, each set fills 10001 to 10508 plus its offset:
// 40001-40508, 50001-50508 and 60001-60508, clear of the program's other
// resources (below 10200), of the test programs' own (20001 and up) and of
// each other, and below 0xFFFF.
int SetOffset(int set_dpi) {
  switch (set_dpi) {
    case 120:
      return 30000;
    case 144:
      return 40000;
    case 192:
      return 50000;
    default:
      return 0;
  }
}

}  // namespace

int ScaleToDpi(int value, int dpi) {
  if (dpi <= 0 || dpi == kBaseDpi) return value;
  return MulDiv(value, dpi, kBaseDpi);
}

int SkinDpi() { return g_skin_dpi; }

void SetSkinDpi(int dpi) { g_skin_dpi = dpi > 0 ? dpi : kBaseDpi; }

int NearestSkinSetDpi(int dpi) {
  int best = kBaseDpi;
  for (int set : kSkinSetDpis) {
    if (std::abs(set - dpi) <= std::abs(best - dpi)) best = set;
  }
  return best;
}

bool IsSkinSetImage(UINT id) {
  return (id >= 10001 && id <= 10032) || (id >= 10101 && id <= 10106) || id == 507 || id == 508;
}

UINT SkinSetResourceId(UINT id, int set_dpi) {
  if (!IsSkinSetImage(id)) return id;
  // 507 and 508 move into the free range above the images as 10507 and 10508.
  const UINT base = id < 10000 ? id + 10000 : id;
  const int offset = SetOffset(set_dpi);
  return offset == 0 ? id : base + static_cast<UINT>(offset);
}

}  // namespace norvale
