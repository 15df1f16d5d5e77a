// Image element: one cell of a strip at natural size.
#include "som/som_controls.h"

#include "som/high_contrast_paint.h"

namespace norvale {

void CSomImageWnd::SetImage(CSomBitmap* image, int cell) {
  image_ = image;
  cell_ = cell;
  Fit();
  Redraw();
}

void CSomImageWnd::Fit() {
  if (image_ && (flags_ & kSomAutoSize)) ResizeTo(image_->GetCellWidth(), image_->GetCellHeight());
  if (image_ && image_->HasAlpha()) {
    flags_ |= kSomTransparent;
  } else {
    flags_ &= ~kSomTransparent;
  }
}

void CSomImageWnd::Paint(HDC hdc, int, int) {
  if (image_) DrawImageInLook(hdc, *image_, 0, 0, cell_);
}

}  // namespace norvale
