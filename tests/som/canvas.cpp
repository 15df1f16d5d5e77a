// Memory surface of the toolkit tests; GDI+ runs for the whole program.
#include "som/canvas.h"

#include <gtest/gtest.h>

#include "som/gdiplus_runtime.h"
#include "som/som_gdi.h"

namespace norvale::test {
namespace {

class GdiPlusEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_TRUE(StartGdiPlus()); }
  void TearDown() override { StopGdiPlus(); }
};

// Registering during static initialisation makes gtest run SetUp before the first test and
// TearDown after the last, so GDI+ is running for every test in the program; gtest takes ownership
// of the environment, and the returned pointer is never read.
const ::testing::Environment* const g_gdiplus =
    ::testing::AddGlobalTestEnvironment(new GdiPlusEnvironment);

}  // namespace

Canvas::Canvas(int width, int height, uint32_t fill_bgra) : width_(width), height_(height) {
  void* bits = nullptr;
  bitmap_ = CreateDib32(width, height, &bits);
  bits_ = static_cast<uint32_t*>(bits);
  dc_ = CreateCompatibleDC(nullptr);
  // The bitmap must be selected before anything paints into the DC. The previous object is kept so
  // the destructor can select it back before deleting the DC and then the bitmap.
  previous_ = SelectObject(dc_, bitmap_);
  Fill(fill_bgra);
}

Canvas::~Canvas() {
  SelectObject(dc_, previous_);
  DeleteDC(dc_);
  DeleteObject(bitmap_);
}

uint32_t Canvas::At(int x, int y) const {
  // Batched GDI drawing may not have reached the bits yet, so the batch is flushed before reading.
  // Coordinates outside the surface return a fixed marker instead of indexing past the buffer.
  GdiFlush();
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0xDEADBEEF;
  // Each row holds width 32-bit pixels, so (3, 2) on a 10-wide canvas reads index 2 * 10 + 3 = 23.
  return bits_[y * width_ + x];
}

void Canvas::Fill(uint32_t bgra) {
  // Flushing first keeps drawing that is still pending from landing on top of the fill afterwards.
  GdiFlush();
  for (int i = 0; i < width_ * height_; ++i) bits_[i] = bgra;
}

void Canvas::PaintElement(CSomWnd& element, int part) {
  POINT old;
  // The element paints in its own coordinates, so the viewport origin moves to the element's
  // corner for the call, and the old origin is put back afterwards.
  SetViewportOrgEx(dc_, element.rect().left, element.rect().top, &old);
  element.Paint(dc_, -1, part);
  SetViewportOrgEx(dc_, old.x, old.y, nullptr);
  GdiFlush();
}

void PaperHost::PaintBackground(HDC hdc, const RECT* rect) {
  RECT area = *rect;
  FillRect(hdc, &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}

void PaperHost::PaintAll(Canvas& canvas) {
  RECT all = {0, 0, canvas.width(), canvas.height()};
  // The white background goes down first, and the elements are painted over it.
  PaintBackground(canvas.dc(), &all);
  PaintElements(canvas.dc(), &all);
  GdiFlush();
}

}  // namespace norvale::test
