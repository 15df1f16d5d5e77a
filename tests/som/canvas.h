// A 32-bit memory surface for painting elements and reading pixels back, and
// GDI+ started for the whole test program.
#pragma once

#include <windows.h>

#include <cstdint>

#include "som/som_manager.h"
#include "som/som_wnd.h"

namespace norvale::test {

// Fixture resources of the toolkit tests (som_fixtures.rc).
enum FixtureId : UINT {
  kFixtureNinePart = 20001,  // 2 cells of 30 x 20, split x 8/20, y 5/14
  kFixtureAlphaPng = 20002,  // 4 x 1 with straight alpha
  kFixtureAlphaBmp = 20003,  // the same pixels as a 32-bit BMP
  kFixtureNotAnImage = 20004,
};

class Canvas {
 public:
  Canvas(int width, int height, uint32_t fill_bgra = 0xFFFFFFFF);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  HDC dc() const { return dc_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // 0xAARRGGBB as stored (premultiplied when alpha was drawn).
  uint32_t At(int x, int y) const;
  // Red, green and blue as a COLORREF-free 0xRRGGBB.
  uint32_t Rgb(int x, int y) const { return At(x, y) & 0xFFFFFF; }
  void Fill(uint32_t bgra);
  // Paints an element as its manager would: origin at the element's corner.
  void PaintElement(CSomWnd& element, int part = 0);

 private:
  int width_, height_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  uint32_t* bits_ = nullptr;
};

// A manager without a window, on white: elements are painted on request.
class PaperHost : public CSomWndManager {
 public:
  void PaintBackground(HDC hdc, const RECT* rect) override;
  void PaintAll(Canvas& canvas);
};

}  // namespace norvale::test
