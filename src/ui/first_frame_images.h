// Which skin images the main window's first frame needs, for decoding them
// ahead of the window.
#pragma once

#include <windows.h>

#include <vector>

namespace norvale {

// The PNG resources the main window decodes from its creation to its first
// complete paint, in the order it decodes them: the elements sized from their
// images while they are built (the progress bar's two as well, though the bar
// shows only once the install runs), then the background, the banner's frame,
// the banner `banner_id` (none when 0) and the install button as the first
// paint draws them, and last the shadow made right after that paint. Each is
// the image of the skin set the window draws at `dpi`.
std::vector<UINT> MainWindowFirstFrameImages(UINT banner_id, int dpi);

}  // namespace norvale
