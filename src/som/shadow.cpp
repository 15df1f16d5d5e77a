// The shadow window and its layer.
#include "som/shadow.h"

#include "som/som_gdi.h"
#include "som/som_scale.h"
#include "som/som_skin.h"

namespace norvale {

template <class T>
bool CTransparentWnd<T>::UpdateLayer(HWND window) {
  target_ = window;
  RECT frame;
  if (!GetWindowRect(window, &frame)) return false;
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  if (width <= 0 || height <= 0) return false;
  DropLayer();
  layer_ = CreateDib32(width, height, &bits_);
  if (!layer_) return false;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  bool shown = false;
  if (dc) {
    {
      SelectedObject selected(dc, layer_);
      IntersectClipRect(dc, 0, 0, width, height);
      PaintLayer(dc);
      GdiFlush();
      POINT position = {frame.left, frame.top};
      SIZE size = {width, height};
      POINT origin = {0, 0};
      BLENDFUNCTION blend = {AC_SRC_OVER, 0, alpha_, AC_SRC_ALPHA};
      shown = UpdateLayeredWindow(window, screen, &position, &size, dc, &origin, 0, &blend,
                                  ULW_ALPHA) != FALSE;
    }
    DeleteDC(dc);
  }
  ReleaseDC(nullptr, screen);
  return shown;
}

template class CTransparentWnd<CShadow>;

HWND CShadow::Create(HWND owner) {
  RECT nowhere = {0, 0, 0, 0};
  // Made hidden: a top-level window made visible is activated on creation,
  // and the shadow would take the keyboard from the window it follows. Its
  // owner shows it with SW_SHOWNOACTIVATE. Transparent to the pointer: it
  // lies above the window it follows, and a click on that window (or on
  // whatever shows through the soft edge) must never land on the shadow.
  return CWindowImpl<CShadow>::Create(
      owner, nowhere, L"",
      WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_SYSMENU,
      WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW);
}

void CShadow::FollowWindow(HWND window) {
  RECT rect;
  if (!GetWindowRect(window, &rect)) return;
  FollowRect(rect);
}

void CShadow::FollowRect(const RECT& rect) {
  if (!m_hWnd) return;
  RECT area = rect;
  InflateRect(&area, Px(kShadowReach), Px(kShadowReach));
  // No Z-order change: the system keeps an owned shadow above the window that
  // owns it, and the image's clear middle, exactly the followed rectangle,
  // lets that window show through untouched.
  SetWindowPos(m_hWnd, nullptr, area.left, area.top, area.right - area.left,
               area.bottom - area.top, SWP_NOACTIVATE | SWP_NOZORDER);
}

bool CShadow::ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam,
                                   LRESULT& result) {
  if (ProcessMessage(hwnd, msg, wparam, lparam, result)) {
    if (msg != WM_DESTROY) return true;
  }
  switch (msg) {
    case WM_CREATE:
      if (CMessageLoop* loop = CMessageLoop::ForThisThread()) loop->AddMessageFilter(this);
      result = 0;
      return true;
    case WM_DESTROY:
      if (CMessageLoop* loop = CMessageLoop::ForThisThread()) loop->RemoveMessageFilter(this);
      DropLayer();
      result = 0;
      return true;
    case WM_CLOSE:
      DestroyWindow();
      PostQuitMessage(0);
      result = 0;
      return true;
    case WM_MOUSEACTIVATE:
      result = MA_NOACTIVATE;
      return true;
    case WM_WINDOWPOSCHANGED: {
      // UpdateLayer reads the new frame and skips an empty one.
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(lparam);
      if ((pos->flags & (SWP_NOSIZE | SWP_NOMOVE)) != (SWP_NOSIZE | SWP_NOMOVE)) UpdateLayer(hwnd);
      return false;
    }
    default:
      return false;
  }
}

BOOL CShadow::PreTranslateMessage(MSG* msg) { return IsDialogMessageW(m_hWnd, msg); }

void CShadow::PaintBackground(HDC hdc, const RECT*) {
  RECT client;
  if (!m_hWnd || !GetClientRect(m_hWnd, &client)) return;
  // The image is clear over the followed window: blending that part, most of
  // the layer's area (more so on a larger screen), would change no pixel.
  const int saved = SaveDC(hdc);
  const int reach = Px(kShadowReach);
  ExcludeClipRect(hdc, reach, reach, client.right - reach, client.bottom - reach);
  Skin().shadow.DrawStretched(hdc, 0, 0, client.right, client.bottom, 0);
  if (saved) RestoreDC(hdc, saved);
}

void CShadow::PaintLayer(HDC hdc) {
  RECT client;
  if (!m_hWnd || !GetClientRect(m_hWnd, &client)) return;
  PaintBackground(hdc, &client);
  PaintElements(hdc, &client);
}

}  // namespace norvale
