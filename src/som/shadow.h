// The drop shadow: a layered window 20 pixels larger than the window it
// follows on every side, painted with the skin's nine-part shadow image and
// composed by the system with per-pixel alpha.
#pragma once

#include <windows.h>

#include "som/som_manager.h"
#include "som/som_window.h"

namespace norvale {

constexpr UINT kPaintLayerMessage = WM_USER + 1001;
// How far the shadow reaches beyond the window, at 96 DPI.
constexpr int kShadowReach = 20;

// Renders a layered window's content into a 32-bit bitmap and hands it to
// UpdateLayeredWindow. T may hide PaintLayer; the default asks the window to
// paint with kPaintLayerMessage (wParam: the device context).
template <class T>
class CTransparentWnd {
 public:
  CTransparentWnd() = default;
  CTransparentWnd(const CTransparentWnd&) = delete;
  CTransparentWnd& operator=(const CTransparentWnd&) = delete;
  virtual ~CTransparentWnd() { DropLayer(); }

  virtual void PaintLayer(HDC hdc) {
    ::SendMessageW(target_, kPaintLayerMessage, reinterpret_cast<WPARAM>(hdc), 0);
  }

  // Re-renders after a move or resize; false when nothing could be drawn.
  bool UpdateLayer(HWND window);
  void set_constant_alpha(BYTE alpha) { alpha_ = alpha; }

 protected:
  void DropLayer() {
    if (layer_) DeleteObject(layer_);
    layer_ = nullptr;
    bits_ = nullptr;
  }

 private:
  HWND target_ = nullptr;
  HBITMAP layer_ = nullptr;
  void* bits_ = nullptr;
  BYTE alpha_ = 255;
};

class CShadow : public CWindowImpl<CShadow>,
                public CSomWndManager,
                public CMessageFilter,
                public CTransparentWnd<CShadow> {
 public:
  static const wchar_t* ClassName() { return L"VXNorvaleInstallerShadowClass"; }
  static HBRUSH ClassBackground() { return nullptr; }

  CShadow() = default;
  // Destroyed while still whole, so that its message filter leaves the loop.
  ~CShadow() override { DestroyWindow(); }

  // Hidden, and without a size until it follows a window: its owner shows it
  // with SW_SHOWNOACTIVATE, so that it never takes the keyboard.
  HWND Create(HWND owner);
  // Both inflate the rectangle by 20 pixels on every side and move the shadow
  // there without activating it or changing its place in the Z-order.
  void FollowWindow(HWND window);
  void FollowRect(const RECT& rect);

  bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam,
                            LRESULT& result) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void PaintBackground(HDC hdc, const RECT* rect) override;
  void PaintLayer(HDC hdc) override;
};

}  // namespace norvale
