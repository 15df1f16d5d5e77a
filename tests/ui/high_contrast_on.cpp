// The program that pictures the installer's windows in high contrast links
// this answer where Installer.exe asks Windows whether high contrast is on:
// Wine cannot switch it on. Everything else, the colours included (the scheme
// is put in the picture's prefix as Windows puts it in the user's settings),
// is the installer's own.
#include "som/high_contrast.h"

namespace norvale {

bool SystemHighContrastOn() { return true; }

}  // namespace norvale
