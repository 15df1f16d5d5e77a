// The installer's own version, used by its version resource. A release build
// defines NORVALE_RELEASE_VERSION and writes its version into a header of the
// build folder instead (cmake/Resources.cmake).
#pragma once
#ifdef NORVALE_RELEASE_VERSION
#include "release_version.h"
#else
#define NORVALE_VERSION_COMMA 12, 0, 0, 1061
#define NORVALE_VERSION_TEXT "12.0.0.1061"
#endif
