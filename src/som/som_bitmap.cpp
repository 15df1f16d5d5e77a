// Loading skin images (BMP through the loader, PNG through GDI+) and copying
// their cells with per-pixel alpha.
#include "som/som_bitmap.h"

#include <objidl.h>

#include <algorithm>

#include "common/unique_handle.h"
#include "som/gdiplus_runtime.h"
#include "som/image_preload.h"
#include "som/som_gdi.h"
#include "som/som_scale.h"

namespace norvale {

HBITMAP DecodePngResource(UINT id) {
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), L"PNG");
  if (!found) return nullptr;
  DWORD size = SizeofResource(module, found);
  HGLOBAL loaded = LoadResource(module, found);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data || size == 0) return nullptr;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!block) return nullptr;
  HBITMAP bitmap = nullptr;
  if (void* copy = GlobalLock(block)) {
    memcpy(copy, data, size);
    GlobalUnlock(block);
    IStream* stream = nullptr;
    if (SUCCEEDED(CreateStreamOnHGlobal(block, FALSE, &stream))) {
      bitmap = DecodeImageStream(stream, 0);
      stream->Release();
    }
  }
  GlobalFree(block);
  return bitmap;
}

namespace {

void PremultiplyDib(HBITMAP bitmap) {
  DIBSECTION dib = {};
  if (GetObjectW(bitmap, sizeof(dib), &dib) != sizeof(dib) || !dib.dsBm.bmBits ||
      dib.dsBm.bmBitsPixel != 32)
    return;
  PremultiplyPixels(static_cast<uint8_t*>(dib.dsBm.bmBits),
                    static_cast<size_t>(dib.dsBm.bmWidthBytes / 4) * dib.dsBm.bmHeight);
}

}  // namespace

void PremultiplyPixels(uint8_t* bgra, size_t pixel_count) {
  for (size_t i = 0; i < pixel_count; ++i, bgra += 4) {
    const unsigned alpha = bgra[3];
    for (int c = 0; c < 3; ++c) bgra[c] = static_cast<uint8_t>(bgra[c] * alpha / 255);
  }
}

CSomBitmap::CSomBitmap(UINT resource_id, uint16_t cells, uint8_t type, bool vertical)
    : resource_id_(resource_id), requested_cells_(cells), source_type_(type), vertical_(vertical) {}

CSomBitmap::CSomBitmap(const wchar_t* path, uint16_t cells, uint8_t type, bool vertical)
    : path_(path ? path : L""), requested_cells_(cells), source_type_(type), vertical_(vertical) {}

CSomBitmap::CSomBitmap(HICON icon, int size)
    : icon_(icon), cell_width_(icon ? size : 0), cell_height_(icon ? size : 0),
      cell_count_(icon ? 1 : 0), source_type_(kIcon) {}

CSomBitmap::~CSomBitmap() {
  if (bitmap_) DeleteObject(bitmap_);
}

HBITMAP CSomBitmap::LoadBitmapFromSource(int dpi) {
  image_dpi_ = kBaseDpi;
  if (source_type_ == kBmp) {
    HBITMAP bitmap = static_cast<HBITMAP>(
        path_.empty()
            ? LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(resource_id_), IMAGE_BITMAP, 0,
                         0, LR_CREATEDIBSECTION)
            : LoadImageW(nullptr, path_.c_str(), IMAGE_BITMAP, 0, 0,
                         LR_CREATEDIBSECTION | LR_LOADFROMFILE));
    if (bitmap) PremultiplyDib(bitmap);
    return bitmap;
  }
  if (!path_.empty()) return DecodeImageFile(path_.c_str(), 0x00FFFFFF);
  if (source_type_ != kPng || resource_id_ > 0xFFFE) return nullptr;
  // The one place the set is chosen; a program that carries only the 96-DPI
  // images (the tests, the gallery) scales those. An image decoded ahead on
  // the start-up thread is taken under the id it was decoded for.
  const int set_dpi = NearestSkinSetDpi(dpi);
  if (set_dpi != kBaseDpi && IsSkinSetImage(resource_id_)) {
    const UINT set_id = SkinSetResourceId(resource_id_, set_dpi);
    HBITMAP bitmap = TakePreloadedImage(set_id);
    if (!bitmap) bitmap = DecodePngResource(set_id);
    if (bitmap) {
      image_dpi_ = set_dpi;
      return bitmap;
    }
  }
  if (HBITMAP ready = TakePreloadedImage(resource_id_)) return ready;
  return DecodePngResource(resource_id_);
}

bool CSomBitmap::Load() {
  if (source_type_ == kIcon) return icon_ != nullptr;
  const int dpi = SkinDpi();
  if (bitmap_ && loaded_dpi_ == dpi) return true;
  if (bitmap_) DeleteObject(bitmap_);
  bitmap_ = nullptr;
  // The cell count given at construction is kept apart: without an image the
  // sizes and count read 0, and a later load (GDI+ started since) still works.
  bitmap_ = requested_cells_ ? LoadBitmapFromSource(dpi) : nullptr;
  BITMAP info = {};
  if (!bitmap_ || !GetObjectW(bitmap_, sizeof(info), &info)) {
    if (bitmap_) DeleteObject(bitmap_);
    bitmap_ = nullptr;
    return false;
  }
  has_alpha_ = info.bmBitsPixel == 32;
  cell_count_ = requested_cells_;
  loaded_dpi_ = dpi;
  image_cell_width_ = vertical_ ? info.bmWidth : info.bmWidth / cell_count_;
  image_cell_height_ = vertical_ ? info.bmHeight / cell_count_ : info.bmHeight;
  cell_width_ = ToDevice(image_cell_width_);
  cell_height_ = ToDevice(image_cell_height_);
  return true;
}

int CSomBitmap::GetCellWidth() { return Load() ? cell_width_ : 0; }
int CSomBitmap::GetCellHeight() { return Load() ? cell_height_ : 0; }
int CSomBitmap::GetCellCount() { return Load() ? cell_count_ : 0; }
bool CSomBitmap::HasAlpha() { return Load() && has_alpha_; }

void CSomBitmap::Blit(HDC hdc, int dx, int dy, int dw, int dh, int cell, int sx, int sy, int sw,
                      int sh) {
  if (!Load() || dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
  if (source_type_ == kIcon) {
    DrawIconEx(hdc, dx, dy, icon_, dw, dh, 0, nullptr, DI_NORMAL);
    return;
  }
  if (cell < 0 || cell >= cell_count_) return;
  // Both edges mapped, so that neighbouring parts meet without a gap or overlap.
  // Between sets (a larger set shrunk) the rounded cell maps back up to a
  // pixel past the image's cell, and a source leaving the surface makes
  // AlphaBlend draw nothing at all: the edges are kept inside the cell, which
  // also keeps the neighbouring cell's pixels out.
  const int sx1 = std::clamp(ToImage(sx + sw), 0, image_cell_width_);
  const int sy1 = std::clamp(ToImage(sy + sh), 0, image_cell_height_);
  sx = std::clamp(ToImage(sx), 0, image_cell_width_);
  sy = std::clamp(ToImage(sy), 0, image_cell_height_);
  sw = sx1 - sx;
  sh = sy1 - sy;
  if (sw <= 0 || sh <= 0) return;
  sx += vertical_ ? 0 : cell * image_cell_width_;
  sy += vertical_ ? cell * image_cell_height_ : 0;
  HDC source = SharedMemoryDC();
  SelectedObject selected(source, bitmap_);
  if (has_alpha_) {
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    GdiAlphaBlend(hdc, dx, dy, dw, dh, source, sx, sy, sw, sh, blend);
  } else if (dw == sw && dh == sh) {
    BitBlt(hdc, dx, dy, dw, dh, source, sx, sy, SRCCOPY);
  } else {
    int old_mode = SetStretchBltMode(hdc, HALFTONE);
    SetBrushOrgEx(hdc, 0, 0, nullptr);
    StretchBlt(hdc, dx, dy, dw, dh, source, sx, sy, sw, sh, SRCCOPY);
    SetStretchBltMode(hdc, old_mode);
  }
}

void CSomBitmap::Draw(HDC hdc, int x, int y, int cell) {
  if (!Load()) return;
  Blit(hdc, x, y, cell_width_, cell_height_, cell, 0, 0, cell_width_, cell_height_);
}

void CSomBitmap::DrawStretched(HDC hdc, int x, int y, int width, int height, int cell) {
  if (!Load()) return;
  Blit(hdc, x, y, width, height, cell, 0, 0, cell_width_, cell_height_);
}

void CSomBitmap::DrawHorizontal(HDC hdc, int x, int y, int width, int cell) {
  if (!Load()) return;
  Blit(hdc, x, y, width, cell_height_, cell, 0, 0, cell_width_, cell_height_);
}

void CSomBitmap::DrawTall(HDC hdc, int x, int y, int width, int height, int cell) {
  if (!Load()) return;
  DrawHorizontal(hdc, x, y + (height - cell_height_) / 2, width, cell);
}

void CSomBitmapHorizen3Part::DrawBand(HDC hdc, int x, int dy, int width, int dh, int cell,
                                      int sy, int sh) {
  const int cw = GetCellWidth();
  // The split columns are 96-DPI numbers, like every geometry of the windows.
  const int x1 = Px(x1_), x2 = Px(x2_);
  const int middle = width - x1 - (cw - x2);
  Blit(hdc, x, dy, x1, dh, cell, 0, sy, x1, sh);
  if (middle > 0) Blit(hdc, x + x1, dy, middle, dh, cell, x1, sy, x2 - x1, sh);
  // Narrower than both ends: no middle, and the right end overlaps the left.
  Blit(hdc, x + x1 + middle, dy, cw - x2, dh, cell, x2, sy, cw - x2, sh);
}

void CSomBitmapHorizen3Part::DrawHorizontal(HDC hdc, int x, int y, int width, int cell) {
  if (!Load()) return;
  DrawBand(hdc, x, y, width, GetCellHeight(), cell, 0, GetCellHeight());
}

void CSomBitmapHorizen3Part::DrawTall(HDC hdc, int x, int y, int width, int height, int cell) {
  if (!Load()) return;
  const int ch = GetCellHeight();
  if (height <= ch) {
    DrawHorizontal(hdc, x, y, width, cell);
    return;
  }
  // Rows [0, edge) and [ch - edge, ch) hold the rounded corners; the middle,
  // with whatever mark the face has there, stays whole and centred.
  const int edge = ch / 4, middle = ch - 2 * edge;
  const int above = (height - ch) / 2, below = height - ch - above;
  int top = y;
  DrawBand(hdc, x, top, width, edge, cell, 0, edge);
  top += edge;
  DrawBand(hdc, x, top, width, above, cell, edge, 1);
  top += above;
  DrawBand(hdc, x, top, width, middle, cell, edge, middle);
  top += middle;
  DrawBand(hdc, x, top, width, below, cell, ch - edge - 1, 1);
  top += below;
  DrawBand(hdc, x, top, width, edge, cell, ch - edge, edge);
}

void CSomBitmap9Part::DrawStretched(HDC hdc, int x, int y, int width, int height, int cell) {
  if (!Load()) return;
  const int cw = GetCellWidth(), ch = GetCellHeight();
  const int x1 = Px(x1_), x2 = Px(x2_);
  const int y1 = Px(y1_), y2 = Px(y2_);
  const int m = width - x1 - (cw - x2);
  const int k = height - y1 - (ch - y2);
  int old_mode = SetStretchBltMode(hdc, HALFTONE);
  SetBrushOrgEx(hdc, 0, 0, nullptr);
  const int mid_w = m > 0 ? m : 0;
  const int mid_h = k > 0 ? k : 0;
  // Smaller than both ends: the far row and column keep to the far edges (as
  // the three-part draw keeps its right end), overlapping the near ones, so
  // the image's bottom edge is the area's bottom edge at any size.
  // Columns and rows: {destination offset, destination size, source offset, source size}.
  const int cols[3][4] = {{0, x1, 0, x1},
                          {x1, mid_w, x1, x2 - x1},
                          {x1 + m, cw - x2, x2, cw - x2}};
  const int rows[3][4] = {{0, y1, 0, y1},
                          {y1, mid_h, y1, y2 - y1},
                          {y1 + k, ch - y2, y2, ch - y2}};
  for (const auto& row : rows) {
    for (const auto& col : cols) {
      Blit(hdc, x + col[0], y + row[0], col[1], row[1], cell, col[2], row[2], col[3], row[3]);
    }
  }
  SetStretchBltMode(hdc, old_mode);
}

}  // namespace norvale
