// A modal skinned dialog built from an in-memory template with no controls:
// its elements are drawn by its manager, a press on its background drags it,
// and elements with the standard dialog ids (1 to 11) close it.
#pragma once

#include <windows.h>

#include "som/som_bitmap.h"
#include "som/som_controls.h"
#include "som/som_manager.h"

namespace norvale {

class CSomDialog : public CSomWndManager {
 public:
  CSomDialog() = default;
  virtual ~CSomDialog() = default;

  // Runs the dialog modally and returns the value given to EndDialog (-1 when
  // it could not be made).
  INT_PTR DoModal(HWND parent, LPARAM init_param = 0);

  virtual bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam,
                                    LRESULT& result);
  virtual void OnFinalMessage(HWND) {}
  // Rounded corners: a 7 x 7 rounded rectangle without its four innermost corner pixels.
  virtual void ApplyWindowRegion(int cx, int cy);
  // Stretches the background image over the whole client area.
  void PaintBackground(HDC hdc, const RECT* rect) override;

  void set_style(DWORD style) { style_ = style; }
  void set_ex_style(DWORD ex_style) { ex_style_ = ex_style; }
  void set_background(CSomBitmap9Part* background) { background_ = background; }
  void set_close_image(CSomBitmap* image) { close_image_ = image; }
  HWND window() const { return hwnd_; }
  LPARAM init_param() const { return init_param_; }
  CSomButton3& close_button() { return close_button_; }

 private:
  static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

  DWORD style_ = WS_POPUP;
  DWORD ex_style_ = 0;
  CSomButton3 close_button_;
  CSomBitmap9Part* background_ = nullptr;
  CSomBitmap* close_image_ = nullptr;
  HWND hwnd_ = nullptr;
  LPARAM init_param_ = 0;
};

// The region ApplyWindowRegion gives a cx x cy window.
HRGN CreateSomWindowRegion(int cx, int cy);

}  // namespace norvale
