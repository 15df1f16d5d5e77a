// Element manager: painting order, hit testing, hover, capture, the 100 ms tick.
#include "som/som_manager.h"

#include <windowsx.h>

#include <algorithm>

#include "som/high_contrast.h"
#include "som/som_gdi.h"

namespace norvale {
namespace {

// Turns a host client point into the element's own coordinates, the form every element mouse
// callback receives: for an element at (10, 20), the point (15, 25) becomes (5, 5).
POINT Relative(const CSomWnd* element, POINT p) {
  return {p.x - element->rect().left, p.y - element->rect().top};
}

// IntersectRect reports an empty overlap as no overlap, so rectangles that only touch at an edge
// do not intersect.
bool Intersects(const RECT& a, const RECT& b) {
  RECT out;
  return IntersectRect(&out, &a, &b) != FALSE;
}

}  // namespace

// A new element goes to the end of elements_, which is the bottom of the stack: PaintElements
// excludes each painted element from the clip before later ones draw, and ElementAt returns the
// first match.
void CSomWndManager::AddElement(CSomWnd* element) { elements_.push_back(element); }

void CSomWndManager::RemoveElement(CSomWnd* element) {
  // ::ReleaseCapture makes the system send WM_CAPTURECHANGED, and its handler below clears
  // capture_ and calls OnCaptureLost; the second check covers the case where no such message
  // arrived.
  if (capture_ == element) {
    ReleaseCapture(element);  // WM_CAPTURECHANGED tells the element and clears capture
    if (capture_ == element) {
      capture_ = nullptr;
      element->OnCaptureLost();
    }
  }
  // The element gets OnMouseLeave so it can drop its hover look before it leaves the manager.
  if (hover_ == element) {
    hover_ = nullptr;
    element->OnMouseLeave();
  }
  if (focus_ == element) {
    // The ring is invalidated while focus_ still names the element, so the ring's old place is
    // known when it is repainted.
    InvalidateFocusRing();
    focus_ = nullptr;
  }
  if (default_ == element) default_ = nullptr;
  // Every companion pair that names the element on either side is dropped.
  focus_companions_.erase(std::remove_if(focus_companions_.begin(), focus_companions_.end(),
                                         [&](const auto& pair) {
                                           return pair.first == element || pair.second == element;
                                         }),
                          focus_companions_.end());
  tab_order_.erase(std::remove(tab_order_.begin(), tab_order_.end(), element), tab_order_.end());
  // The element leaves every list here but is not deleted; its owner keeps it.
  elements_.erase(std::remove(elements_.begin(), elements_.end(), element), elements_.end());
}

void CSomWndManager::SetCapture(CSomWnd* element) {
  // capture_ already points at the new holder when the old one hears OnCaptureLost; capturing the
  // same element twice sends no such call.
  CSomWnd* previous = capture_;
  capture_ = element;
  if (previous && previous != element) previous->OnCaptureLost();
  // The system capture is taken only when the host lacks it, so repeated calls do not cause
  // capture-change messages.
  if (host_ && GetCapture() != host_) ::SetCapture(host_);
}

void CSomWndManager::ReleaseCapture(CSomWnd* element) {
  // Only the element holding the capture can release it; a null or any other element does nothing,
  // and WM_CAPTURECHANGED finishes the release.
  if (element && capture_ == element) ::ReleaseCapture();
}

LRESULT CSomWndManager::SendMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  return host_ ? ::SendMessageW(host_, msg, wparam, lparam) : 0;
}

LRESULT CSomWndManager::SendCommand(CSomWnd* sender, WORD code, UINT id) {
  // WM_COMMAND carries the id's low 16 bits and the notification code in wParam, and the sender
  // element itself in lParam where a control's window handle would be: id 0x12345 arrives as
  // 0x2345.
  return SendMessage(WM_COMMAND, MAKEWPARAM(id & 0xFFFF, code), reinterpret_cast<LPARAM>(sender));
}

BOOL CSomWndManager::PostMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  return host_ ? ::PostMessageW(host_, msg, wparam, lparam) : FALSE;
}

void CSomWndManager::ApplyRect(CSomWnd* element, const RECT& next) {
  const RECT old = element->rect();
  if (EqualRect(&old, &next)) return;
  // Visibility is read before the element changes, so the old and new areas are invalidated on the
  // same terms.
  const bool visible = element->IsVisible() && host_;
  // The ring lies outside the element: its old place is not the element's.
  if (element == focus_) InvalidateFocusRing();
  // The old area is invalidated before the rectangle changes, so whatever the element leaves
  // uncovered gets repainted.
  if (visible) InvalidateRect(host_, &old, FALSE);
  element->set_rect(next);
  // A move calls OnMove and a size change calls OnSize; going from (0,0,50,20) to (10,0,60,20)
  // calls OnMove(10, 0) only.
  if (old.left != next.left || old.top != next.top) element->OnMove(next.left, next.top);
  const int cx = next.right - next.left, cy = next.bottom - next.top;
  if (old.right - old.left != cx || old.bottom - old.top != cy) element->OnSize(cx, cy);
  // The second invalidation covers the ring around the element's new place.
  if (element == focus_) InvalidateFocusRing();
  if (visible) {
    InvalidateRect(host_, &next, FALSE);
    // UpdateWindow paints at once only in direct-draw mode with redraw on; otherwise the
    // invalidated areas wait for WM_PAINT.
    if (draw_immediately_ && redraw_enabled_) UpdateWindow(host_);
  }
}

void CSomWndManager::SetElementRect(CSomWnd* element, int x, int y, int cx, int cy) {
  ApplyRect(element, {x, y, x + cx, y + cy});
}

void CSomWndManager::SetElementSize(CSomWnd* element, int cx, int cy) {
  const RECT& r = element->rect();
  ApplyRect(element, {r.left, r.top, r.left + cx, r.top + cy});
}

void CSomWndManager::SetElementPos(CSomWnd* element, int x, int y) {
  const RECT& r = element->rect();
  ApplyRect(element, {x, y, x + (r.right - r.left), y + (r.bottom - r.top)});
}

void CSomWndManager::RedrawElement(CSomWnd* element, const RECT* rect, bool force_background,
                                   int part) {
  // With WM_SETREDRAW off or no host window, nothing is drawn or invalidated.
  if (!redraw_enabled_ || !host_) return;
  // A host not on screen yet (still being built) is painted whole when shown.
  if (!IsWindowVisible(host_)) return;
  // Hidden, disabled or changed, the focused element's ring may have to go
  // or move; it lies outside the element, so only a repaint of its place does.
  if (element == focus_) InvalidateFocusRing();
  const bool visible = element->IsVisible();
  bool background = force_background;
  // A shown element repaints the background only when it is transparent, whatever force_background
  // says; a hidden one is drawn only when force_background is true, which paints the background
  // over its place.
  if (visible) {
    background = (element->flags() & kSomTransparent) != 0;
  } else if (!force_background) {
    return;
  }
  RECT area = element->rect();
  // `rect` is relative to the element: for an element at (100, 50), (0,0,10,10) becomes
  // (100,50,110,60), then it is clipped to the element, and nothing happens without an overlap.
  if (rect) {
    RECT moved = *rect;
    OffsetRect(&moved, area.left, area.top);
    if (!IntersectRect(&area, &moved, &element->rect())) return;
  } else if (IsRectEmpty(&area)) {
    return;
  }
  // While direct drawing is suspended, the area is only invalidated; ResumeDirectDraw later makes
  // the window paint it.
  if (!draw_immediately_) {
    InvalidateRect(host_, &area, FALSE);
    return;
  }
  HDC dc = GetDC(host_);
  if (!dc) return;
  // The window context is clipped to the area so the element paints no further than what was asked
  // for.
  IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
  PaintElement(dc, element, visible, background, false, part);
  // A link's ring crosses its own text element; the element just covered it.
  PaintFocusRingOn(dc);
  ReleaseDC(host_, dc);
}

void CSomWndManager::ResumeDirectDraw() {
  draw_immediately_ = true;
  // Everything invalidated while direct drawing was suspended is painted here in one pass.
  if (redraw_enabled_ && host_) UpdateWindow(host_);
}

void CSomWndManager::PaintBackground(HDC hdc, const RECT* rect) {
  if (!host_) return;
  // The host window class's brush is used; a class without one leaves the area as it is.
  auto brush = reinterpret_cast<HBRUSH>(GetClassLongPtrW(host_, GCLP_HBRBACKGROUND));
  if (!brush) return;
  RECT area;
  if (rect) {
    area = *rect;
  } else if (GetClipBox(hdc, &area) == ERROR) {
    return;
  }
  FillRect(hdc, &area, brush);
}

void CSomWndManager::PaintElements(HDC hdc, const RECT* rect) {
  RECT area;
  if (rect) {
    area = *rect;
  } else {
    GetClipBox(hdc, &area);
  }
  // A copy is iterated so that the loop survives elements_ changing while an element paints.
  const std::vector<CSomWnd*> elements = elements_;
  for (CSomWnd* element : elements) {
    // Hidden elements and elements outside the area are skipped, and their place stays clipped in
    // for the elements below them.
    if (!element->IsVisible() || !Intersects(element->rect(), area)) continue;
    PaintElement(hdc, element, true, (element->flags() & kSomTransparent) != 0, true, 0);
  }
}

void CSomWndManager::PaintElement(HDC window_dc, CSomWnd* element, bool visible, bool background,
                                  bool exclude, int part) {
  const RECT r = element->rect();
  const int cx = r.right - r.left, cy = r.bottom - r.top;
  HDC target = window_dc;
  if (background) {
    const OffscreenSurface& surface = SharedSurface();
    // A transparent element is composed off screen only when it is shown, the surface exists and
    // the element fits in it; a 1100 px wide element paints straight onto the window.
    if (visible && surface.dc && cx <= surface.width && cy <= surface.height) target = surface.dc;
    if (target == surface.dc) {
      // With the viewport moved by (-left, -top), the background of the element's client rectangle
      // lands at the surface's origin, where the element then paints itself.
      SetViewportOrgEx(target, -r.left, -r.top, nullptr);
      PaintBackground(target, &r);
      SetViewportOrgEx(target, 0, 0, nullptr);
    } else {
      // Without the surface, the background goes straight onto the window, and the element then
      // paints over it there.
      PaintBackground(window_dc, &r);
    }
  }
  if (visible) {
    if (target == window_dc) {
      SavedViewport saved(window_dc);
      // An opaque element paints at its own (0, 0) through a moved viewport, which SavedViewport
      // puts back afterwards.
      OffsetViewportOrgEx(window_dc, r.left, r.top, nullptr);
      element->Paint(window_dc, -1, part);
    } else {
      element->Paint(target, -1, part);
      // Only the element's cx x cy corner of the surface is copied onto the window.
      BitBlt(window_dc, r.left, r.top, cx, cy, target, 0, 0, SRCCOPY);
    }
  }
  // Excluding the painted element keeps the elements after it, lower in the stack, from drawing
  // over it.
  if (exclude) ExcludeClipRect(window_dc, r.left, r.top, r.right, r.bottom);
}

void CSomWndManager::Paint(HDC hdc, const RECT& rect) {
  // Painting excludes each element from the clip region; a context handed in
  // by the caller (WM_PRINTCLIENT) goes back with its own clip region.
  const int saved = SaveDC(hdc);
  PaintBackground(hdc, &rect);
  PaintElements(hdc, &rect);
  RestoreDC(hdc, saved);
  // The ring is drawn after RestoreDC, so it is clipped only by the caller's region and not kept
  // out by the element exclusions.
  PaintFocusRingOn(hdc);
}

CSomWnd* CSomWndManager::ElementAt(POINT p) const {
  for (CSomWnd* element : elements_) {
    // Hidden and disabled elements are passed over, so the point can reach an element beneath
    // them.
    if (element->IsVisible() && element->IsEnabled() && PtInRect(&element->rect(), p))
      return element;
  }
  return nullptr;
}

void CSomWndManager::OnMouseMove(POINT p) {
  // While an element holds the capture, every move goes to it, even outside its rectangle, and its
  // hover state follows whether the pointer is inside it.
  if (capture_) {
    CSomWnd* held = capture_;
    const bool inside = PtInRect(&held->rect(), p) != FALSE;
    if (!inside && hover_ == held) {
      hover_ = nullptr;
      held->OnMouseLeave();
    } else if (inside && !hover_) {
      hover_ = held;
      held->OnMouseEnter(Relative(held, p));
    }
    held->OnMouseMove(Relative(held, p));
    return;
  }
  CSomWnd* under = ElementAt(p);
  if (under != hover_) {
    CSomWnd* old = hover_;
    // hover_ changes before the callbacks run, so OnMouseLeave and OnMouseEnter already see the
    // new state.
    hover_ = under;
    if (old) old->OnMouseLeave();
    if (under) under->OnMouseEnter(Relative(under, p));
  }
  // The move itself comes after any enter, in the hovered element's coordinates.
  if (hover_) hover_->OnMouseMove(Relative(hover_, p));
}

bool CSomWndManager::OnButton(UINT msg, POINT p) {
  CSomWnd* target = capture_;
  const bool captured = target != nullptr;
  if (!target) target = ElementAt(p);
  if (!target) return false;
  const POINT at = Relative(target, p);
  bool took = false;
  switch (msg) {
    case WM_LBUTTONDOWN: took = target->OnLButtonDown(at); break;
    case WM_LBUTTONUP: took = target->OnLButtonUp(at); break;
    // WM_LBUTTONDBLCLK is the only other message ProcessMessage passes here.
    default: took = target->OnLButtonDblClk(at); break;
  }
  // While an element holds the capture, the press counts as handled even when the element declined
  // it.
  return captured || took;
}

void CSomWndManager::OnTick() {
  // While no element holds the capture, the host only gets moves inside its client area, so every
  // tick checks whether the pointer left the area or another window now lies over it, and ends the
  // hover if so.
  if (hover_ && !capture_) {
    POINT screen;
    GetCursorPos(&screen);
    POINT client = screen;
    ScreenToClient(host_, &client);
    RECT area;
    GetClientRect(host_, &area);
    if (!PtInRect(&area, client) || WindowFromPoint(screen) != host_) {
      CSomWnd* old = hover_;
      hover_ = nullptr;
      old->OnMouseLeave();
    }
  }
  // Each element gets its tick from a copy, so a handler that adds or removes elements does not
  // disturb the loop.
  const std::vector<CSomWnd*> elements = elements_;
  for (CSomWnd* element : elements) element->OnTick();
}

void CSomWndManager::OnHostDestroyed() {
  // Hover and capture are ended with their callbacks before the elements are detached, so each
  // element hears them while it is still attached.
  KillTimer(host_, kSomTickTimer);
  if (CSomWnd* old = hover_) {
    hover_ = nullptr;
    old->OnMouseLeave();
  }
  if (CSomWnd* old = capture_) {
    capture_ = nullptr;
    old->OnCaptureLost();
  }
  const std::vector<CSomWnd*> elements = elements_;
  for (CSomWnd* element : elements) {
    element->OnDetach();
    element->Reset();
  }
  elements_.clear();
  tab_order_.clear();
  focus_ = nullptr;
  focus_stop_ = 0;
  default_ = nullptr;
  focus_companions_.clear();
  cues_shown_ = false;
  keys_shown_ = false;
  ReleaseAccessible();
  // Elements may be created again on a new window: stale tools would keep their
  // keys taken there and no tooltip would ever show.
  ForgetTools();
  // With host_ null, the next message from any window makes that window the host again.
  host_ = nullptr;
  redraw_enabled_ = true;
  draw_immediately_ = true;
}

bool CSomWndManager::ProcessMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam,
                                    LRESULT& result) {
  // The last message of a destroyed window must not make it the host again.
  if (msg == WM_NCDESTROY) return false;
  // The first message makes its window the host, starts the tick timer and reads whether the
  // system always underlines access keys.
  if (!host_) {
    host_ = hwnd;
    SetTimer(hwnd, kSomTickTimer, kSomTickMs, nullptr);
    keys_shown_ = SystemUnderlinesAccessKeys();
  }
  // The keyboard handler and then the accessibility handler see each message before anything below
  // does.
  if (ProcessKeyboardMessage(msg, wparam, lparam, result)) return true;
  if (ProcessAccessMessage(msg, wparam, lparam, result)) return true;
  const POINT point = {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
  switch (msg) {
    case WM_DESTROY:
      OnHostDestroyed();
      result = 0;
      return true;
    case WM_SIZE:
      result = 1;
      // The manager does nothing with WM_SIZE and returns false so the host handles the message.
      return false;
    case WM_SETREDRAW:
      // The redraw state is recorded and the message still goes on to the host.
      redraw_enabled_ = wparam != 0;
      result = 0;
      return false;
    case WM_PAINT: {
      // A WM_PAINT that brings its own context in wParam is painted into that context, over the
      // context's clip box.
      if (wparam) {
        RECT clip;
        GetClipBox(reinterpret_cast<HDC>(wparam), &clip);
        Paint(reinterpret_cast<HDC>(wparam), clip);
      } else {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (dc) {
          Paint(dc, ps.rcPaint);
          EndPaint(hwnd, &ps);
        }
      }
      result = 0;
      return true;
    }
    case WM_PRINTCLIENT: {
      RECT clip;
      GetClipBox(reinterpret_cast<HDC>(wparam), &clip);
      Paint(reinterpret_cast<HDC>(wparam), clip);
      result = 0;
      return true;
    }
    case WM_ERASEBKGND:
      // Erasing is reported done because Paint fills the background itself through
      // PaintBackground.
      result = 1;
      return true;
    case WM_SETTINGCHANGE:
      // Of the setting changes, only the high contrast one reaches RefreshLook.
      if (wparam != SPI_SETHIGHCONTRAST) return false;
      [[fallthrough]];
    case WM_SYSCOLORCHANGE:
      // High contrast turned on or off, or other colours chosen: every
      // skinned window draws again in what the user asked for.
      RefreshLook();
      InvalidateRect(hwnd, nullptr, FALSE);
      // Returning false lets the host handle these messages too.
      return false;
    case WM_SETCURSOR: {
      POINT p;
      GetCursorPos(&p);
      ScreenToClient(hwnd, &p);
      // The capture holder, else the element under the pointer, chooses the cursor; returning
      // false leaves the cursor to the host.
      CSomWnd* target = capture_ ? capture_ : ElementAt(p);
      if (target && target->OnSetCursor(Relative(target, p))) {
        result = 1;
        return true;
      }
      return false;
    }
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lparam);
      if (!header || header->code != TTN_GETDISPINFOW) return false;
      auto* info = reinterpret_cast<NMTTDISPINFOW*>(lparam);
      // Only tools registered by id are answered here; idFrom is the tool id, and its owner fills
      // in the text.
      if (info->uFlags & TTF_IDISHWND) return false;
      if (CSomWnd* owner = ToolOwner(static_cast<int>(header->idFrom)))
        owner->GetToolTipText(static_cast<int>(header->idFrom), info);
      result = 0;
      return true;
    }
    case WM_TIMER:
      // Timers other than the tick go on to the host.
      if (wparam != kSomTickTimer) return false;
      OnTick();
      result = 0;
      return true;
    case WM_MOUSEMOVE:
      OnMouseMove(point);
      result = 0;
      return true;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
      // Presses and double clicks are noted as mouse input; releases are not.
      if (msg != WM_LBUTTONUP) NoteInput(false);
      // A press or release says where the pointer is, also when no move came
      // before it (a tap, a tool that clicks for its user, a pointer put
      // there without moving): whether the release counts as a click must
      // not depend on a move message having arrived first.
      OnMouseMove(point);
      result = 0;
      // OnButton's answer decides whether the host still handles the button message.
      return OnButton(msg, point);
    case WM_CAPTURECHANGED:
      if (CSomWnd* old = capture_) {
        capture_ = nullptr;
        old->OnCaptureLost();
      }
      result = 0;
      return true;
    default:
      return false;
  }
}

int CSomWndManager::AddTool(CSomWnd* element, int key, const RECT* rect, int dx, int dy) {
  // Only hands the call on to the tooltip registry's AddToolFor.
  return AddToolFor(element, key, rect, dx, dy);
}

// Only hands the call on to the tooltip registry's RemoveToolsOf.
void CSomWndManager::RemoveTools(CSomWnd* element) { RemoveToolsOf(element); }

}  // namespace norvale
