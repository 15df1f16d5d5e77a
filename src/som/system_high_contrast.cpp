// The high-contrast switch as Windows reports it. Kept alone in this file: a
// program that pictures the high-contrast windows on a system that cannot
// switch it on links its own SystemHighContrastOn instead of this one.
#include "som/high_contrast.h"

namespace norvale {

bool SystemHighContrastOn() {
  HIGHCONTRASTW settings = {};
  settings.cbSize = sizeof(settings);
  if (!SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(settings), &settings, 0)) return false;
  return (settings.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

}  // namespace norvale
