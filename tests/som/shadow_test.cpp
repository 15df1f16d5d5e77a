// The shadow window: layered, 20 pixels larger than the window it follows on
// every side, following its moves and size, and kept below it.
#include <gtest/gtest.h>

#include "som/canvas.h"
#include "som/shadow.h"
#include "som/test_host.h"

namespace norvale {
namespace {

using test::TestHost;

// True when `lower` comes after `upper` in the top-level Z-order.
bool IsBelow(HWND lower, HWND upper) {
  for (HWND w = GetWindow(upper, GW_HWNDNEXT); w; w = GetWindow(w, GW_HWNDNEXT))
    if (w == lower) return true;
  return false;
}

RECT Inflated(HWND window, int by) {
  RECT r;
  GetWindowRect(window, &r);
  InflateRect(&r, by, by);
  return r;
}

TEST(SomShadow, FollowsTheWindowStaysBelowAndIsLayered) {
  CMessageLoop loop;
  TestHost main;
  ASSERT_TRUE(main.CreateAt(200, 150, 300, 200));
  CShadow shadow;
  ASSERT_TRUE(shadow.Create(nullptr));
  EXPECT_TRUE(GetWindowLongW(shadow.m_hWnd, GWL_EXSTYLE) & WS_EX_LAYERED);
  EXPECT_TRUE(GetWindowLongW(shadow.m_hWnd, GWL_EXSTYLE) & WS_EX_NOACTIVATE);
  EXPECT_TRUE(GetWindowLongW(shadow.m_hWnd, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  EXPECT_EQ(SendMessageW(shadow.m_hWnd, WM_MOUSEACTIVATE, 0, 0), MA_NOACTIVATE);
  main.on_moved = [&] { shadow.FollowWindow(main.m_hWnd); };

  const struct { int x, y, cx, cy; } moves[] = {
      {200, 150, 300, 200}, {260, 90, 300, 200}, {260, 90, 420, 330}, {10, 10, 120, 80}};
  for (const auto& m : moves) {
    SetWindowPos(main.m_hWnd, nullptr, m.x, m.y, m.cx, m.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    shadow.FollowWindow(main.m_hWnd);
    RECT got, expected = Inflated(main.m_hWnd, 20);
    GetWindowRect(shadow.m_hWnd, &got);
    EXPECT_TRUE(EqualRect(&got, &expected))
        << m.x << "," << m.y << " " << m.cx << "x" << m.cy << ": " << got.left << ","
        << got.top << "-" << got.right << "," << got.bottom;
    EXPECT_TRUE(IsBelow(shadow.m_hWnd, main.m_hWnd)) << "shadow under the window";
  }
  // The window brought to the top again: the shadow comes back just under it.
  SetWindowPos(main.m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_TRUE(IsBelow(shadow.m_hWnd, main.m_hWnd));

  // The window and an open panel under it: the shadow frames both.
  RECT both = {10, 10, 130, 188};
  shadow.FollowRect(both);
  RECT got;
  GetWindowRect(shadow.m_hWnd, &got);
  EXPECT_EQ(got.left, -10);
  EXPECT_EQ(got.top, -10);
  EXPECT_EQ(got.right, 150);
  EXPECT_EQ(got.bottom, 208);
  main.on_moved = nullptr;
}

TEST(SomShadow, LayerHoldsTheSoftEdgeAndAClearMiddle) {
  TestHost main;
  ASSERT_TRUE(main.CreateAt(100, 100, 300, 200));
  CShadow shadow;
  ASSERT_TRUE(shadow.Create(nullptr));
  shadow.FollowWindow(main.m_hWnd);
  // Render the layer the shadow hands to the system into a surface of its size.
  test::Canvas layer(340, 240, 0);
  shadow.PaintLayer(layer.dc());
  const uint32_t middle = layer.At(170, 120);
  const uint32_t edge_below = layer.At(170, 240 - 17);
  const uint32_t corner = layer.At(0, 0);
  EXPECT_EQ(middle >> 24, 0u) << "the window's own place stays clear";
  EXPECT_GT(edge_below >> 24, 0u) << "a soft shadow under the window";
  EXPECT_LT(edge_below >> 24, 128u);
  EXPECT_LT(corner >> 24, edge_below >> 24) << "fading outwards";
}

}  // namespace
}  // namespace norvale
