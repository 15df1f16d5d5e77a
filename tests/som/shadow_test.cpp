// The shadow window: layered, 20 pixels larger than the window it follows on
// every side, following its moves and size, and clear over the window itself.
#include <gtest/gtest.h>

#include <thread>

#include "som/canvas.h"
#include "som/shadow.h"
#include "som/test_host.h"

namespace norvale {
namespace {

using test::TestHost;

RECT Inflated(HWND window, int by) {
  RECT r;
  GetWindowRect(window, &r);
  InflateRect(&r, by, by);
  return r;
}

// Pumps the thread's messages for a while, so that windows paint.
void Settle(DWORD ms) {
  const DWORD until = GetTickCount() + ms;
  MSG msg;
  while (GetTickCount() < until) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

// Shows `shadow` around `window` as the main window does and lets it paint;
// false when the shadow could not be made. `frame` is the window's frame.
bool ShowShadowAround(CShadow& shadow, HWND window, RECT* frame) {
  if (!shadow.Create(window)) return false;
  GetWindowRect(window, frame);
  shadow.FollowRect(*frame);
  ShowWindow(shadow.m_hWnd, SW_SHOWNOACTIVATE);
  Settle(600);
  return true;
}

// The arrangement the main window uses: the shadow owned by the window (so
// the system keeps it above it) and moved with FollowRect around the window,
// or around the window and the panel under it.
TEST(SomShadow, OwnedShadowFollowsTheRectangleAndIsLayered) {
  CMessageLoop loop;
  TestHost main;
  ASSERT_TRUE(main.CreateAt(200, 150, 300, 200));
  CShadow shadow;
  ASSERT_TRUE(shadow.Create(main.m_hWnd));
  EXPECT_EQ(GetWindow(shadow.m_hWnd, GW_OWNER), main.m_hWnd);
  EXPECT_TRUE(GetWindowLongW(shadow.m_hWnd, GWL_EXSTYLE) & WS_EX_LAYERED);
  EXPECT_TRUE(GetWindowLongW(shadow.m_hWnd, GWL_EXSTYLE) & WS_EX_NOACTIVATE);
  EXPECT_TRUE(GetWindowLongW(shadow.m_hWnd, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  EXPECT_EQ(SendMessageW(shadow.m_hWnd, WM_MOUSEACTIVATE, 0, 0), MA_NOACTIVATE);

  const struct { int x, y, cx, cy; } moves[] = {
      {200, 150, 300, 200}, {260, 90, 300, 200}, {260, 90, 420, 330}, {10, 10, 120, 80}};
  for (const auto& m : moves) {
    SetWindowPos(main.m_hWnd, nullptr, m.x, m.y, m.cx, m.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    RECT frame;
    GetWindowRect(main.m_hWnd, &frame);
    shadow.FollowRect(frame);
    RECT got, expected = Inflated(main.m_hWnd, 20);
    GetWindowRect(shadow.m_hWnd, &got);
    EXPECT_TRUE(EqualRect(&got, &expected))
        << m.x << "," << m.y << " " << m.cx << "x" << m.cy << ": " << got.left << ","
        << got.top << "-" << got.right << "," << got.bottom;
  }
  // The window and an open panel under it: the shadow frames both.
  RECT both = {10, 10, 130, 188};
  shadow.FollowRect(both);
  RECT got;
  GetWindowRect(shadow.m_hWnd, &got);
  EXPECT_EQ(got.left, -10);
  EXPECT_EQ(got.top, -10);
  EXPECT_EQ(got.right, 150);
  EXPECT_EQ(got.bottom, 208);
}

// The window it follows keeps the keyboard: made, moved and shown, the
// shadow takes neither activation nor focus.
TEST(SomShadow, NeverTakesTheKeyboardFromItsOwner) {
  CMessageLoop loop;
  TestHost main;
  ASSERT_TRUE(main.CreateAt(200, 150, 300, 200));
  ASSERT_EQ(GetActiveWindow(), main.m_hWnd);
  CShadow shadow;
  ASSERT_TRUE(shadow.Create(main.m_hWnd));
  EXPECT_FALSE(IsWindowVisible(shadow.m_hWnd)) << "the shadow was made visible";
  shadow.FollowWindow(main.m_hWnd);
  ShowWindow(shadow.m_hWnd, SW_SHOWNOACTIVATE);
  Settle(300);
  EXPECT_TRUE(IsWindowVisible(shadow.m_hWnd));
  EXPECT_EQ(GetActiveWindow(), main.m_hWnd) << "the shadow took activation";
  EXPECT_EQ(GetFocus(), main.m_hWnd) << "the shadow took the focus";
}

// Above its owner, the shadow must leave every pixel of the window as the
// window painted it: its top edge and corners too.
TEST(SomShadow, OwnedShadowLeavesTheWholeWindowUntouched) {
  CMessageLoop loop;
  TestHost main;
  ASSERT_TRUE(main.CreateAt(150, 120, 300, 200));
  CShadow shadow;
  RECT frame;
  ASSERT_TRUE(ShowShadowAround(shadow, main.m_hWnd, &frame));
  const POINT points[] = {{frame.left, frame.top},          {frame.right - 1, frame.top},
                          {frame.left, frame.bottom - 1},   {frame.right - 1, frame.bottom - 1},
                          {(frame.left + frame.right) / 2, frame.top},
                          {(frame.left + frame.right) / 2, frame.top + 1},
                          {frame.left + 3, frame.top + 3},  {frame.right - 4, frame.top + 2}};
  for (POINT point : points) {
    HDC screen = GetDC(nullptr);
    const COLORREF seen = GetPixel(screen, point.x, point.y);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(seen, test::kHostBackground)
        << point.x - frame.left << "," << point.y - frame.top << " of the window";
  }
}

// The shadow lies above the window it follows: the pointer must meet the
// window over all of it (its close button sits in a corner) and whatever is
// under the soft edge, never the shadow.
TEST(SomShadow, ThePointerPassesThroughIt) {
  CMessageLoop loop;
  TestHost under;
  ASSERT_TRUE(under.CreateAt(60, 40, 560, 440));
  TestHost main;
  ASSERT_TRUE(main.CreateAt(150, 120, 300, 200));
  CShadow shadow;
  RECT frame;
  ASSERT_TRUE(ShowShadowAround(shadow, main.m_hWnd, &frame));
  const struct {
    POINT point;
    HWND expected;
    const char* where;
  } rows[] = {
      {{frame.right - 12, frame.top + 10}, main.m_hWnd, "the window's top right corner"},
      {{frame.left + 1, frame.bottom - 2}, main.m_hWnd, "the window's bottom left corner"},
      {{(frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2}, main.m_hWnd, "the middle"},
      {{frame.right + 5, frame.top + 40}, under.m_hWnd, "the soft edge, right"},
      {{frame.left + 40, frame.bottom + 8}, under.m_hWnd, "the soft edge, below"},
  };
  // Asked from another thread, as the system routes a real click: without
  // the windows' own answers to a hit test.
  for (const auto& row : rows) {
    HWND hit = nullptr;
    std::thread([&] { hit = WindowFromPoint(row.point); }).join();
    EXPECT_EQ(hit, row.expected) << row.where;
  }
}

TEST(SomShadow, LayerHoldsTheSoftEdgeAndAClearMiddleExactlyTheWindow) {
  TestHost main;
  ASSERT_TRUE(main.CreateAt(100, 100, 300, 200));
  CShadow shadow;
  ASSERT_TRUE(shadow.Create(main.m_hWnd));
  shadow.FollowWindow(main.m_hWnd);
  // Render the layer the shadow hands to the system into a surface of its size.
  test::Canvas layer(340, 240, 0);
  shadow.PaintLayer(layer.dc());
  const uint32_t edge_below = layer.At(170, 240 - 17);
  const uint32_t corner = layer.At(0, 0);
  EXPECT_GT(edge_below >> 24, 0u) << "a soft shadow under the window";
  EXPECT_LT(edge_below >> 24, 128u);
  EXPECT_LT(corner >> 24, edge_below >> 24) << "fading outwards";
  // The window covers 20..320 x 20..220: not one pixel of it is shaded.
  int shaded = 0;
  for (int y = 20; y < 220; ++y)
    for (int x = 20; x < 320; ++x)
      if (layer.At(x, y) >> 24) ++shaded;
  EXPECT_EQ(shaded, 0) << "pixels of the window under the shadow's alpha";
  EXPECT_GT(layer.At(170, 19) >> 24, 0u) << "the shadow begins right at the window's edge";
}

}  // namespace
}  // namespace norvale
