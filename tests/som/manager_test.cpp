// The element manager in a real window, driven by synthesized mouse messages:
// hover, capture across leaving an element, disabled and hidden elements,
// painting order, the tick, links and check boxes reaching the host, the
// reset at WM_DESTROY, and the modal dialog.
#include <gtest/gtest.h>

#include <string>

#include "som/canvas.h"
#include "som/high_contrast.h"
#include "som/som_controls.h"
#include "som/som_dialog.h"
#include "som/som_skin.h"
#include "som/som_text.h"
#include "som/test_host.h"

namespace norvale {
namespace {

using test::Canvas;
using test::Mouse;
using test::TestHost;

// An element that paints one colour and writes what happens to it into a log.
class Probe : public CSomWnd {
 public:
  Probe(const char* name, COLORREF colour, std::string* log, bool takes_press = true)
      : name_(name), colour_(colour), log_(log), takes_press_(takes_press) {}
  void Paint(HDC hdc, int, int) override {
    HBRUSH brush = CreateSolidBrush(colour_);
    RECT r = {0, 0, Width(), Height()};
    FillRect(hdc, &r, brush);
    DeleteObject(brush);
  }
  void OnTick() override { ++ticks; }
  void OnMouseEnter(POINT p) override { Log("enter", p); }
  void OnMouseLeave() override { *log_ += name_ + std::string(" leave;"); }
  bool OnLButtonDown(POINT p) override {
    Log("down", p);
    if (takes_press_ && manager_) manager_->SetCapture(this);
    return takes_press_;
  }
  bool OnLButtonUp(POINT p) override {
    Log("up", p);
    if (manager_) manager_->ReleaseCapture(this);
    return takes_press_;
  }
  void OnCaptureLost() override { *log_ += name_ + std::string(" lost;"); }
  void OnDetach() override { *log_ += name_ + std::string(" detach;"); }
  int ticks = 0;

 private:
  void Log(const char* what, POINT p) {
    *log_ += name_ + std::string(" ") + what + "@" + std::to_string(p.x) + "," +
             std::to_string(p.y) + ";";
  }
  const char* name_;
  COLORREF colour_;
  std::string* log_;
  bool takes_press_;
};

class SomManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host.CreateAt(50, 50, 300, 200));
    // The tick's hover check looks at the real cursor: keep it over the host.
    SetCursorPos(50 + 290, 50 + 190);
  }
  void TearDown() override { host.DestroyWindow(); }
  TestHost host;
  std::string log;
};

TEST_F(SomManagerTest, HoverEntersAndLeavesTheTopmostElement) {
  Probe a("A", RGB(255, 0, 0), &log), b("B", RGB(0, 0, 255), &log);
  a.Create(&host, 0, 0, 10, 10, 50, 50, 0, kSomVisible);
  b.Create(&host, 0, 0, 40, 40, 50, 50, 0, kSomVisible);  // overlaps A at 40..60
  Mouse(host.m_hWnd, WM_MOUSEMOVE, 20, 20);
  Mouse(host.m_hWnd, WM_MOUSEMOVE, 50, 50);  // the overlap: A was added first
  Mouse(host.m_hWnd, WM_MOUSEMOVE, 80, 80);
  Mouse(host.m_hWnd, WM_MOUSEMOVE, 200, 150);
  EXPECT_EQ(log, "A enter@10,10;A leave;B enter@40,40;B leave;");
  EXPECT_EQ(host.hover_element(), nullptr);
}

TEST_F(SomManagerTest, CaptureHoldsAcrossLeavingAndEndsOnButtonUp) {
  const struct {
    std::vector<POINT> path;  // moves between the press at (20, 20) and the release
    POINT release;
    bool command;
    bool moved_there = true;  // a move to the button came before the press
  } rows[] = {
      {{}, {20, 20}, true},                       // an ordinary click
      {{{200, 150}}, {200, 150}, false},          // released away from the button
      {{{200, 150}, {25, 25}}, {25, 25}, true},   // moved off and back before releasing
      // A tap, or a pointer put on the button without moving: no move message
      // at all, and still a click.
      {{}, {20, 20}, true, false},
      {{}, {200, 150}, false, false},
  };
  for (const auto& row : rows) {
    CSomButton3 button;
    button.SetFaceImage(&Skin().close_button);
    button.Create(&host, 0, 0, 10, 10, 0, 0, 77, kSomVisible | kSomAutoSize);
    ASSERT_EQ(button.Width(), 22);
    host.commands.clear();
    if (row.moved_there) Mouse(host.m_hWnd, WM_MOUSEMOVE, 20, 20);
    Mouse(host.m_hWnd, WM_LBUTTONDOWN, 20, 20);
    EXPECT_EQ(GetCapture(), host.m_hWnd);
    EXPECT_EQ(host.capture_element(), &button);
    for (POINT p : row.path) {
      Mouse(host.m_hWnd, WM_MOUSEMOVE, p.x, p.y);
      EXPECT_EQ(host.capture_element(), &button) << "capture held";
      EXPECT_EQ(button.StateCell(), PtInRect(&button.rect(), p) ? 2 : 0);
    }
    Mouse(host.m_hWnd, WM_LBUTTONUP, row.release.x, row.release.y);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(host.capture_element(), nullptr);
    ASSERT_EQ(host.commands.size(), row.command ? 1u : 0u);
    if (row.command) {
      EXPECT_EQ(host.commands[0].id, 77u);
      EXPECT_EQ(host.commands[0].sender, &button);
    }
    host.RemoveElement(&button);
  }
}

TEST_F(SomManagerTest, DisabledAndHiddenElementsGetNoInput) {
  Probe top("T", RGB(255, 0, 0), &log), under("U", RGB(0, 0, 255), &log);
  top.Create(&host, 0, 0, 10, 10, 50, 50, 0, kSomVisible | kSomDisabled);
  under.Create(&host, 0, 0, 10, 10, 50, 50, 0, kSomVisible);
  Mouse(host.m_hWnd, WM_MOUSEMOVE, 20, 20);
  Mouse(host.m_hWnd, WM_LBUTTONDOWN, 20, 20);
  Mouse(host.m_hWnd, WM_LBUTTONUP, 20, 20);
  EXPECT_EQ(log, "U enter@10,10;U down@10,10;U up@10,10;U lost;");
  log.clear();
  under.SetVisible(false);
  Mouse(host.m_hWnd, WM_MOUSEMOVE, 21, 21);
  LRESULT handled = SendMessageW(host.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(21, 21));
  (void)handled;
  EXPECT_EQ(log, "U leave;");
  EXPECT_EQ(host.ElementAt({21, 21}), nullptr);
}

TEST_F(SomManagerTest, APressAnElementLetsThroughStaysWithTheHost) {
  Probe image("I", RGB(1, 2, 3), &log, /*takes_press=*/false);
  image.Create(&host, 0, 0, 10, 10, 50, 50, 0, kSomVisible);
  LRESULT result = 0;
  EXPECT_FALSE(host.ProcessMessage(host.m_hWnd, WM_LBUTTONDOWN, 0, MAKELPARAM(20, 20), result));
  EXPECT_FALSE(host.ProcessMessage(host.m_hWnd, WM_LBUTTONDOWN, 0, MAKELPARAM(200, 150), result));
}

TEST_F(SomManagerTest, FirstElementPaintsOnTopAndHidingShowsWhatWasUnder) {
  Probe a("A", RGB(255, 0, 0), &log), b("B", RGB(0, 0, 255), &log);
  a.Create(&host, 0, 0, 10, 10, 50, 50, 0, kSomVisible);
  b.Create(&host, 0, 0, 40, 40, 50, 50, 0, kSomVisible);
  Canvas canvas(300, 200);
  SendMessageW(host.m_hWnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.dc()), PRF_CLIENT);
  GdiFlush();
  EXPECT_EQ(canvas.Rgb(50, 50), 0xFF0000u) << "overlap shows A";
  EXPECT_EQ(canvas.Rgb(80, 80), 0x0000FFu);
  EXPECT_EQ(canvas.Rgb(200, 150), 0x0AC81Eu) << "host background";

  // Hiding repaints at once through the window's own device context.
  UpdateWindow(host.m_hWnd);
  a.SetVisible(false);
  HDC dc = GetDC(host.m_hWnd);
  EXPECT_EQ(GetPixel(dc, 20, 20), test::kHostBackground);
  ReleaseDC(host.m_hWnd, dc);
  canvas.Fill(0);
  SendMessageW(host.m_hWnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.dc()), PRF_CLIENT);
  EXPECT_EQ(canvas.Rgb(50, 50), 0x0000FFu) << "B shows where A was";
  EXPECT_EQ(canvas.Rgb(20, 20), 0x0AC81Eu);
}

// Alpha images are composed over the host's background in the off-screen
// surface, both in a full repaint and when one element is redrawn at once.
TEST_F(SomManagerTest, TransparentElementsAreComposedOverTheBackground) {
  CSomImageWnd image;
  image.SetImage(&Skin().check_box, 5);
  image.Create(&host, 0, 0, 30, 40, 0, 0, 0, kSomVisible | kSomAutoSize);
  ASSERT_TRUE(image.flags() & kSomTransparent);
  ASSERT_EQ(image.Width(), 20);
  Canvas expected(20, 17, 0xFF000000 | 0x0AC81E);
  Skin().check_box.Draw(expected.dc(), 0, 0, 5);
  for (int way = 0; way < 2; ++way) {
    if (way == 0) {
      InvalidateRect(host.m_hWnd, nullptr, FALSE);
      UpdateWindow(host.m_hWnd);
    } else {
      image.SetImage(&Skin().check_box, 5);  // redrawn at once through the surface
    }
    HDC dc = GetDC(host.m_hWnd);
    int wrong = 0;
    for (int y = 0; y < 17; ++y) {
      for (int x = 0; x < 20; ++x) {
        const COLORREF got = GetPixel(dc, 30 + x, 40 + y);
        const uint32_t rgb = (GetRValue(got) << 16) | (GetGValue(got) << 8) | GetBValue(got);
        if (rgb != expected.Rgb(x, y)) ++wrong;
      }
    }
    ReleaseDC(host.m_hWnd, dc);
    EXPECT_EQ(wrong, 0) << (way == 0 ? "full repaint" : "direct redraw");
  }
}

TEST_F(SomManagerTest, TickReachesEveryElementAndEndsAHoverTheCursorLeft) {
  Probe a("A", RGB(255, 0, 0), &log), b("B", RGB(0, 0, 255), &log);
  a.Create(&host, 0, 0, 10, 10, 50, 50, 0, kSomVisible);
  b.Create(&host, 0, 0, 100, 10, 50, 50, 0, kSomDisabled);
  test::PumpFor(450);
  EXPECT_GE(a.ticks, 2);
  EXPECT_GE(b.ticks, 2) << "hidden and disabled elements tick too";
  Mouse(host.m_hWnd, WM_MOUSEMOVE, 20, 20);
  EXPECT_EQ(host.hover_element(), &a);
  SetCursorPos(600, 600);  // outside the host: the next tick ends the hover
  test::PumpFor(300);
  EXPECT_EQ(host.hover_element(), nullptr);
  EXPECT_NE(log.find("A leave;"), std::string::npos);
}

TEST_F(SomManagerTest, LinksSendTheirIdWhenReleasedOverALink) {
  CSomTextWnd text;
  text.Create(&host, 0, 0, 5, 5, 0, 0, 0, kSomVisible | kSomAutoSize);
  text.SetTextFormat(
      L"I accept and agree to {&#a=button:%d}{&#acolor=0xffae00}License Agreement{&#/acolor}{&#/a}"
      L" and {&#a=button:%d}{&#acolor=0xffae00}Privacy Policy{&#/acolor}{&#/a}",
      1001, 1002);
  ASSERT_EQ(text.runs().size(), 4u);
  auto centre = [&](int run) {
    const RECT& r = text.runs()[run].rect;
    return POINT{5 + (r.left + r.right) / 2, 5 + (r.top + r.bottom) / 2};
  };
  const POINT plain = centre(0), first = centre(1), second = centre(3);
  const POINT outside = {250, 150};
  const struct {
    POINT press, release;
    int expected_id;  // 0: nothing
  } rows[] = {
      {first, first, 1001},
      {second, second, 1002},
      {first, second, 1002},  // the link under the pointer at release counts
      {first, outside, 0},
      {plain, plain, 0},      // plain text is no link
  };
  for (const auto& row : rows) {
    host.commands.clear();
    Mouse(host.m_hWnd, WM_MOUSEMOVE, row.press.x, row.press.y);
    Mouse(host.m_hWnd, WM_LBUTTONDOWN, row.press.x, row.press.y);
    Mouse(host.m_hWnd, WM_MOUSEMOVE, row.release.x, row.release.y);
    Mouse(host.m_hWnd, WM_LBUTTONUP, row.release.x, row.release.y);
    if (row.expected_id) {
      ASSERT_EQ(host.commands.size(), 1u) << row.expected_id;
      EXPECT_EQ(host.commands[0].id, static_cast<UINT>(row.expected_id));
      EXPECT_EQ(host.commands[0].code, 0);
      EXPECT_EQ(host.commands[0].sender, &text);
    } else {
      EXPECT_TRUE(host.commands.empty());
    }
    EXPECT_EQ(text.pressed_run(), -1);
  }
}

TEST_F(SomManagerTest, CheckBoxClickChangesTheCheckBeforeTheOwnerHears) {
  for (bool always : {false, true}) {
    CSomCheckBox box(&Skin().check_box, always);
    box.Create(&host, 0, 0, 10, 10, 0, 0, 31, kSomVisible | kSomAutoSize);
    box.SetText(L"Send anonymous usage data");
    std::vector<bool> seen;
    host.on_command = [&](const TestHost::Command& c) {
      seen.push_back(static_cast<CSomCheckBox*>(c.sender)->GetCheck());
    };
    for (int click = 0; click < 3; ++click) {
      Mouse(host.m_hWnd, WM_MOUSEMOVE, 15, 15);
      Mouse(host.m_hWnd, WM_LBUTTONDOWN, 15, 15);
      Mouse(host.m_hWnd, WM_LBUTTONUP, 15, 15);
    }
    host.on_command = nullptr;
    const std::vector<bool> expected =
        always ? std::vector<bool>{true, true, true} : std::vector<bool>{true, false, true};
    EXPECT_EQ(seen, expected) << "always-check " << always;
    // An indeterminate box becomes checked (an always-check box only ever sets the check).
    box.SetIndeterminate(true);
    Mouse(host.m_hWnd, WM_LBUTTONDOWN, 15, 15);
    Mouse(host.m_hWnd, WM_LBUTTONUP, 15, 15);
    EXPECT_TRUE(box.GetCheck());
    EXPECT_EQ(box.indeterminate(), always);
    host.RemoveElement(&box);
  }
}

TEST_F(SomManagerTest, DestroyingTheHostResetsEveryElement) {
  Probe a("A", RGB(255, 0, 0), &log);
  a.Create(&host, 5, 6, 10, 10, 50, 50, 3, kSomVisible);
  Mouse(host.m_hWnd, WM_MOUSEMOVE, 20, 20);
  host.DestroyWindow();
  EXPECT_EQ(log, "A enter@10,10;A leave;A detach;");
  EXPECT_EQ(a.manager(), nullptr);
  EXPECT_EQ(a.flags(), 0u);
  EXPECT_EQ(a.id(), 0u);
  EXPECT_TRUE(IsRectEmpty(&a.rect()));
  EXPECT_TRUE(host.elements().empty());
  EXPECT_EQ(host.host(), nullptr);

  // The same objects serve a new window, tooltips included.
  CSomWndTipImpl<CSomButton3> tip;
  tip.SetToolTipText(L"tip");
  for (int window = 0; window < 2; ++window) {
    ASSERT_TRUE(host.CreateAt(60, 60, 100, 100));
    tip.Create(&host, 0, 0, 10, 10, 20, 20, 4, kSomVisible);
    EXPECT_EQ(host.AddTool(&tip, 0, nullptr, 0, 0), 1) << "no stale tool keeps the key";
    host.DestroyWindow();
  }
}

TEST_F(SomManagerTest, TooltipsAreRegisteredWhileHoveredAndAnsweredByTheirElement) {
  HWND tooltip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0,
                                 host.m_hWnd, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(tooltip, nullptr);
  host.SetToolTipWindow(tooltip, host.m_hWnd);
  CSomWndTipImpl<CSomButton3> folder, plain;
  folder.SetFaceImage(&Skin().close_button);
  folder.SetToolTipText(L"C:\\Program Files (x86)\\Norvale\\Vanta Security");
  folder.Create(&host, 0, 0, 10, 10, 0, 0, 5, kSomVisible | kSomAutoSize);
  plain.SetFaceImage(&Skin().close_button);
  plain.Create(&host, 0, 0, 100, 10, 0, 0, 6, kSomVisible | kSomAutoSize);

  Mouse(host.m_hWnd, WM_MOUSEMOVE, 15, 15);
  ASSERT_EQ(SendMessageW(tooltip, TTM_GETTOOLCOUNT, 0, 0), 1);
  TTTOOLINFOW info = {sizeof(info)};
  info.hwnd = host.m_hWnd;
  info.uId = 1;
  ASSERT_TRUE(SendMessageW(tooltip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&info)));
  EXPECT_TRUE(EqualRect(&info.rect, &folder.rect()));
  EXPECT_EQ(host.AddTool(&folder, 0, nullptr, 0, 0), 0) << "one tool per key";
  RECT part = {2, 2, 6, 6};
  EXPECT_EQ(host.AddTool(&plain, 7, &part, 1, 1), 2) << "the next free id";

  // The text is asked of the element that owns the tool.
  NMTTDISPINFOW request = {};
  request.hdr.hwndFrom = tooltip;
  request.hdr.idFrom = 1;
  request.hdr.code = TTN_GETDISPINFOW;
  SendMessageW(host.m_hWnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&request));
  ASSERT_NE(request.lpszText, nullptr);
  EXPECT_STREQ(request.lpszText, L"C:\\Program Files (x86)\\Norvale\\Vanta Security");
  // A tool registered by window handle is left to the host's own map.
  request.uFlags = TTF_IDISHWND;
  LRESULT result = 0;
  EXPECT_FALSE(host.ProcessMessage(host.m_hWnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&request),
                                   result));

  Mouse(host.m_hWnd, WM_MOUSEMOVE, 250, 150);  // leaving removes the element's tools
  EXPECT_EQ(SendMessageW(tooltip, TTM_GETTOOLCOUNT, 0, 0), 1);
  Mouse(host.m_hWnd, WM_MOUSEMOVE, 15, 15);
  EXPECT_EQ(SendMessageW(tooltip, TTM_GETTOOLCOUNT, 0, 0), 2);
  info.uId = 1;
  EXPECT_TRUE(SendMessageW(tooltip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&info)))
      << "the freed id 1 is used again";
  host.RemoveTools(&plain);
  EXPECT_EQ(SendMessageW(tooltip, TTM_GETTOOLCOUNT, 0, 0), 1);
  host.SetToolTipWindow(nullptr, nullptr);
  DestroyWindow(tooltip);
}

// A dialog whose OK element is clicked by posted mouse messages once it runs.
class ClickOkDialog : public CSomDialog {
 public:
  bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam,
                            LRESULT& result) override {
    if (msg == WM_INITDIALOG) {
      bool handled = CSomDialog::ProcessWindowMessage(hwnd, msg, wparam, lparam, result);
      ok.SetFaceImage(&Skin().close_button);
      ok.Create(this, 0, 0, 40, 40, 0, 0, IDOK, kSomVisible | kSomAutoSize);
      SetWindowPos(hwnd, nullptr, 100, 100, 200, 120, SWP_NOZORDER);
      ::PostMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(45, 45));
      ::PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(45, 45));
      ::PostMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(45, 45));
      return handled;
    }
    if (msg == WM_SIZE) {
      // After the region is applied: remember the close button's place and the region.
      bool handled = CSomDialog::ProcessWindowMessage(hwnd, msg, wparam, lparam, result);
      close_x = close_button().rect().left;
      HRGN region = CreateRectRgn(0, 0, 0, 0);
      has_region = GetWindowRgn(hwnd, region) != ERROR;
      DeleteObject(region);
      return handled;
    }
    return CSomDialog::ProcessWindowMessage(hwnd, msg, wparam, lparam, result);
  }
  CSomButton3 ok;
  bool has_region = false;
  int close_x = -1;
};

TEST_F(SomManagerTest, DialogEndsWithTheIdOfTheClickedStandardElement) {
  ClickOkDialog dialog;
  SetCursorPos(145, 145);  // over the OK element, so the tick keeps it hovered
  EXPECT_EQ(dialog.DoModal(host.m_hWnd), IDOK);
  EXPECT_TRUE(dialog.has_region);
  EXPECT_EQ(dialog.close_x, 200 - 5 - 22);
}

// Windows announces new colours or high contrast turned on or off: the look
// is read again and the window painted again in it; other settings leave
// the window alone.
TEST_F(SomManagerTest, AChangeOfColoursOrContrastIsReadAgainAndRepainted) {
  const struct {
    const char* what;
    UINT message;
    WPARAM wparam;
    bool repainted;
  } rows[] = {
      {"colours", WM_SYSCOLORCHANGE, 0, true},
      {"high contrast", WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, true},
      {"work area", WM_SETTINGCHANGE, SPI_SETWORKAREA, false},
  };
  for (const auto& row : rows) {
    ValidateRect(host.m_hWnd, nullptr);
    SendMessageW(host.m_hWnd, row.message, row.wparam, 0);
    EXPECT_EQ(GetUpdateRect(host.m_hWnd, nullptr, FALSE) != FALSE, row.repainted) << row.what;
  }

  // A colour Windows changes reaches the look the windows draw with.
  const INT element = COLOR_HOTLIGHT;
  const COLORREF before = GetSysColor(element), changed = before ^ 0x00FF00;
  EXPECT_EQ(CurrentLook().hot_light, before);
  ASSERT_TRUE(SetSysColors(1, &element, &changed));
  SendMessageW(host.m_hWnd, WM_SYSCOLORCHANGE, 0, 0);
  EXPECT_EQ(CurrentLook().hot_light, changed);
  SetSysColors(1, &element, &before);
  SendMessageW(host.m_hWnd, WM_SYSCOLORCHANGE, 0, 0);
  EXPECT_EQ(CurrentLook().hot_light, before);
}

TEST(SomWindowRegion, RoundedWithTheFourInnerCornerPixelsCut) {
  HRGN region = CreateSomWindowRegion(100, 60);
  const struct { int x, y; bool inside; } rows[] = {
      {50, 30, true}, {0, 0, false}, {1, 1, false}, {98, 1, false}, {1, 58, false},
      {98, 58, false}, {3, 1, true}, {99, 30, true}, {100, 30, false},
  };
  for (const auto& row : rows)
    EXPECT_EQ(PtInRegion(region, row.x, row.y) != FALSE, row.inside) << row.x << "," << row.y;
  DeleteObject(region);
}

}  // namespace
}  // namespace norvale
