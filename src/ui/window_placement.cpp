// Centring windows inside the work area.
#include "ui/window_placement.h"

#include <algorithm>

namespace norvale {

POINT CenteredOrigin(SIZE size, const RECT* owner, const RECT& work_area) {
  const RECT& around = owner ? *owner : work_area;
  LONG x = (around.left + around.right - size.cx) / 2;
  LONG y = (around.top + around.bottom - size.cy) / 2;
  // Inside the work area; a window larger than it keeps its top-left corner visible.
  x = std::max(std::min(x, work_area.right - size.cx), work_area.left);
  y = std::max(std::min(y, work_area.bottom - size.cy), work_area.top);
  return {x, y};
}

void CenterOnWorkArea(HWND window) {
  // An owner that cannot be seen (hidden or minimised) is no place to centre on.
  HWND owner = GetWindow(window, GW_OWNER);
  const bool on_owner = owner && IsWindowVisible(owner) && !IsIconic(owner);
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof(monitor);
  if (!GetMonitorInfoW(MonitorFromWindow(on_owner ? owner : window, MONITOR_DEFAULTTONEAREST),
                       &monitor))
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &monitor.rcWork, 0);
  RECT owner_rect = {};
  if (on_owner) GetWindowRect(owner, &owner_rect);
  RECT frame;
  if (!GetWindowRect(window, &frame)) return;
  const POINT origin = CenteredOrigin({frame.right - frame.left, frame.bottom - frame.top},
                                      on_owner ? &owner_rect : nullptr, monitor.rcWork);
  SetWindowPos(window, nullptr, origin.x, origin.y, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace norvale
