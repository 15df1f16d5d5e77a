// GDI+ through its flat interface, loaded by bare name at run time (never
// imported, so the program starts on systems where the loader would find a
// copy beside it first and can refuse cleanly when there is none).
#pragma once

#include <windows.h>
#include <objidl.h>

namespace norvale {

// Starts GDI+ once for the process; true when it runs. Each successful start
// is matched by StopGdiPlus.
bool StartGdiPlus();
void StopGdiPlus();

// Decodes an image into a 32-bit bitmap (premultiplied alpha) with the given
// ARGB background; null when GDI+ is not running or the data is not an image.
HBITMAP DecodeImageStream(IStream* stream, DWORD background);
HBITMAP DecodeImageFile(const wchar_t* path, DWORD background);

}  // namespace norvale
