// The toolkit's process-wide drawing state, made on first use and kept until
// the process ends.
#include "som/som_gdi.h"

#include "som/access_keys.h"

namespace norvale {

HBITMAP CreateDib32(int width, int height, void** bits) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* pixels = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
  if (bits) *bits = bitmap ? pixels : nullptr;
  return bitmap;  // a new DIB section's pixels are zero
}

HDC SharedMemoryDC() {
  static HDC dc = CreateCompatibleDC(nullptr);
  return dc;
}

const OffscreenSurface& SharedSurface() {
  static const OffscreenSurface surface = [] {
    OffscreenSurface s;
    HBITMAP bitmap = CreateDib32(1024, 128, nullptr);
    HDC dc = bitmap ? CreateCompatibleDC(nullptr) : nullptr;
    if (dc) {
      SelectObject(dc, bitmap);
      s.dc = dc;
      s.width = 1024;
      s.height = 128;
    } else if (bitmap) {
      DeleteObject(bitmap);
    }
    return s;
  }();
  return surface;
}

int DrawKeyedText(HDC hdc, const std::wstring& text, RECT* box, UINT format, size_t mark) {
  if (mark >= text.size()) {
    std::wstring shown = text;  // DT_PATH_ELLIPSIS may shorten what it is given
    return DrawTextW(hdc, shown.data(), static_cast<int>(shown.size()), box, format | DT_NOPREFIX);
  }
  std::wstring marked = PrefixMarked(text, mark);
  return DrawTextW(hdc, marked.data(), static_cast<int>(marked.size()), box, format & ~DT_NOPREFIX);
}

}  // namespace norvale
