// Skin images cut into equal cells, drawn at natural size, stretched, or by
// three or nine parts so that one small image frames an area of any size.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace norvale {

class CSomBitmap {
 public:
  enum SourceType : uint8_t { kIcon = 0, kBmp = 1, kPng = 2 };

  // A resource of this program (id up to 0xFFFE) or, for kBmp and kPng, a file.
  // Sizes and draws are in device pixels at the toolkit's DPI (SkinDpi): a
  // skin image comes from the set drawn nearest that DPI, 1:1 when the set
  // matches it, and anything else is scaled from its 96-DPI pixels.
  CSomBitmap(UINT resource_id, uint16_t cells = 1, uint8_t type = kPng, bool vertical = false);
  CSomBitmap(const wchar_t* path, uint16_t cells = 1, uint8_t type = kPng, bool vertical = false);
  // Type kIcon: the owner supplies the icon (not owned).
  explicit CSomBitmap(HICON icon, int size);
  CSomBitmap(const CSomBitmap&) = delete;
  CSomBitmap& operator=(const CSomBitmap&) = delete;
  virtual ~CSomBitmap();

  virtual void DrawStretched(HDC hdc, int x, int y, int width, int height, int cell);
  // Stretches the width only; natural cell height.
  virtual void DrawHorizontal(HDC hdc, int x, int y, int width, int cell);
  // A face for a box `height` high: the natural cell height, centred, unless
  // the image knows how to grow (see CSomBitmapHorizen3Part).
  virtual void DrawTall(HDC hdc, int x, int y, int width, int height, int cell);

  // Idempotent; every draw and size query calls it. False when the image is missing.
  bool Load();
  void Draw(HDC hdc, int x, int y, int cell);
  int GetCellWidth();
  int GetCellHeight();
  int GetCellCount();
  bool HasAlpha();
  HBITMAP handle() { return Load() ? bitmap_ : nullptr; }
  // The 96-DPI set's id of a resource image; 0 for a file or an icon.
  UINT resource_id() const { return resource_id_; }

 protected:
  // Copies the source rectangle of cell n to the destination, stretching when
  // the sizes differ. The source is given cell-relative in device pixels, as
  // the cell measures at the current DPI, and read from the image's pixels.
  void Blit(HDC hdc, int dx, int dy, int dw, int dh, int cell, int sx, int sy, int sw, int sh);

 private:
  HBITMAP LoadBitmapFromSource(int dpi);
  // An image length (or position) in the device pixels of the loaded DPI, and back.
  int ToDevice(int pixels) const { return MulDiv(pixels, loaded_dpi_, image_dpi_); }
  int ToImage(int device) const { return MulDiv(device, image_dpi_, loaded_dpi_); }

  UINT resource_id_ = 0;
  std::wstring path_;
  HBITMAP bitmap_ = nullptr;
  HICON icon_ = nullptr;
  uint16_t requested_cells_ = 0;
  int cell_width_ = 0;   // device pixels
  int cell_height_ = 0;
  int image_cell_width_ = 0;  // the image's own pixels
  int image_cell_height_ = 0;
  int loaded_dpi_ = 96;  // the toolkit's DPI the image was loaded for
  int image_dpi_ = 96;   // the DPI its pixels were drawn for
  uint16_t cell_count_ = 0;
  bool has_alpha_ = false;
  uint8_t source_type_ = kPng;
  bool vertical_ = false;
};

class CSomBitmapHorizen3Part : public CSomBitmap {
 public:
  // x1 and x2: the source columns where the middle part starts and ends, in one cell.
  CSomBitmapHorizen3Part(UINT resource_id, int x1, int x2, uint16_t cells, uint8_t type = kPng)
      : CSomBitmap(resource_id, cells, type), x1_(x1), x2_(x2) {}
  void DrawHorizontal(HDC hdc, int x, int y, int width, int cell) override;
  // Taller than the image: its top and bottom quarters at the top and the
  // bottom, its middle half centred between them, and the rows next to it
  // repeated to fill the rest. For faces whose rows next to the middle are
  // alike (a flat rounded button, a box with a mark in its middle).
  void DrawTall(HDC hdc, int x, int y, int width, int height, int cell) override;

 private:
  // Source rows [sy, sy + sh) of the three parts, stretched to the width and
  // to rows [dy, dy + dh).
  void DrawBand(HDC hdc, int x, int dy, int width, int dh, int cell, int sy, int sh);

  int x1_, x2_;
};

class CSomBitmap9Part : public CSomBitmap {
 public:
  CSomBitmap9Part(UINT resource_id, int x1, int x2, int y1, int y2, uint16_t cells = 1,
                  uint8_t type = kPng)
      : CSomBitmap(resource_id, cells, type), x1_(x1), x2_(x2), y1_(y1), y2_(y2) {}
  void DrawStretched(HDC hdc, int x, int y, int width, int height, int cell) override;

 private:
  int x1_, x2_, y1_, y2_;
};

// A PNG resource of this program decoded through GDI+ (32 bits, premultiplied
// alpha); null when GDI+ is not running or the resource is missing or no image.
HBITMAP DecodePngResource(UINT id);

// Multiplies blue, green and red of every pixel by its alpha / 255 (truncating).
void PremultiplyPixels(uint8_t* bgra, size_t pixel_count);

}  // namespace norvale
