// Centring windows inside the work area.
#include "ui/window_placement.h"

namespace norvale {

RECT CenteredRect(SIZE size, const RECT* owner, const RECT& work_area) {
  const RECT& around = owner ? *owner : work_area;
  LONG left = around.left + (around.right - around.left - size.cx) / 2;
  LONG top = around.top + (around.bottom - around.top - size.cy) / 2;
  if (left + size.cx > work_area.right) left = work_area.right - size.cx;
  if (top + size.cy > work_area.bottom) top = work_area.bottom - size.cy;
  if (left < work_area.left) left = work_area.left;
  if (top < work_area.top) top = work_area.top;
  return {left, top, left + size.cx, top + size.cy};
}

void CenterOnWorkArea(HWND window) {
  RECT frame;
  if (!GetWindowRect(window, &frame)) return;
  HWND owner = GetWindow(window, GW_OWNER);
  RECT owner_rect;
  const bool has_owner = owner && IsWindowVisible(owner) && GetWindowRect(owner, &owner_rect);
  MONITORINFO monitor = {sizeof(monitor)};
  HMONITOR where = MonitorFromWindow(has_owner ? owner : window, MONITOR_DEFAULTTONEAREST);
  if (!GetMonitorInfoW(where, &monitor)) return;
  const SIZE size = {frame.right - frame.left, frame.bottom - frame.top};
  const RECT placed = CenteredRect(size, has_owner ? &owner_rect : nullptr, monitor.rcWork);
  SetWindowPos(window, nullptr, placed.left, placed.top, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace norvale
