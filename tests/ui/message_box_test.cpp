// The skinned message box in real windows under Xvfb, answered with the mouse
// as a person would: its lines, size and layout, where it shows, what each
// button and closing give, and its captions; the geometry rules as tables.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "config/installer_config.h"
#include "config/installer_exe.h"
#include "som/gdiplus_runtime.h"
#include "som/som_fonts.h"
#include "som/som_skin.h"
#include "support/box_answerer.h"
#include "support/message_box_reader.h"
#include "ui/message_box.h"
#include "ui/message_box_dialog.h"
#include "ui/message_box_fixture.h"
#include "ui/message_box_layout.h"
#include "ui/window_driver.h"
#include "ui/window_placement.h"

namespace norvale {
namespace {

using MessageBoxTest = test::MessageBoxFixture;

// What a box looked like while it was shown.
struct Look {
  RECT client = {};
  RECT window = {};
  std::vector<RECT> lines;
  std::vector<int> wrapped_lines;  // the lines each line of the message was wrapped into
  RECT buttons[3] = {};
  bool has_logo = false;
  INT_PTR result = 0;
};

// Shows the box modally, looks at it from the answering thread and closes it.
Look ShowAndClose(CMsgBoxDialog& box) {
  Look look;
  test::BoxAnswerer answerer([&](HWND window) {
    GetClientRect(window, &look.client);
    GetWindowRect(window, &look.window);
    for (const auto& line : box.lines()) {
      look.lines.push_back(line->rect());
      look.wrapped_lines.push_back(line->line_count());
    }
    for (int i = 0; i < 3; ++i) look.buttons[i] = box.button(i).rect();
    look.has_logo = box.HasLogo();
    test::CloseBox(window);
  });
  look.result = box.DoModal(nullptr);
  EXPECT_EQ(answerer.answered(), 1);
  return look;
}

TEST_F(MessageBoxTest, LinesSizeAndLayout) {
  const UINT poplogo = static_cast<UINT>(Config().GetTextInt(L"poplogo"));
  ASSERT_NE(poplogo, 0u);
  const std::wstring wide =
      L"A line as long as this one is wider than three hundred and eighty pixels by far.";
  struct Row {
    const char* why;
    std::wstring text;
    UINT logo;
    std::vector<std::wstring> lines;
  } rows[] = {
      {"the configured two-line text", Config().GetText(L"ERROR_NODISKSPACE"), poplogo,
       {L"The chosen installation directory has insufficient disk space (requires 300 MB). ",
        L"Installation cannot continue."}},
      {"one short line", L"Short message.", poplogo, {L"Short message."}},
      {"one line wider than 380 pixels", wide, poplogo, {wide}},
      {"a line wider than the box may grow wraps", wide + L" " + wide, poplogo,
       {wide + L" " + wide}},
      {"six lines make the box higher", L"1\\n2\\n3\\n4\\n5\\n6", 0,
       {L"1", L"2", L"3", L"4", L"5", L"6"}},
      {"a missing logo puts the lines where the icon was", L"No logo.", 9999, {L"No logo."}},
      {"percent signs are text, not a format", L"100% done %s %d %n", poplogo,
       {L"100% done %s %d %n"}},
  };
  std::vector<int> widths;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    CMsgBoxDialog box(row.text, row.logo, kBoxOk);
    std::vector<std::wstring> sources;
    for (const auto& line : box.lines()) sources.push_back(line->source());
    EXPECT_EQ(sources, row.lines);
    const Look look = ShowAndClose(box);
    ASSERT_EQ(look.lines.size(), row.lines.size());
    EXPECT_EQ(look.has_logo, row.logo != 9999);

    const int left = look.has_logo ? 110 : 30;
    int widest = 0, heights = 0;
    for (size_t i = 0; i < look.lines.size(); ++i) {
      const RECT& line = look.lines[i];
      const int height = line.bottom - line.top;
      ASSERT_GT(height, 10 * look.wrapped_lines[i]);
      ASSERT_LT(height, 25 * look.wrapped_lines[i]) << "a 16-pixel font";
      widest = std::max(widest, static_cast<int>(line.right - line.left));
      heights += height + 5;
      EXPECT_EQ(line.left, left);
      if (look.lines.size() == 1) {
        // Centred against the 50-pixel icon; one wrapped higher than it starts at its top.
        EXPECT_EQ(line.top, 62 + std::max(0, (50 - height) / 2));
      } else if (i == 0) {
        EXPECT_EQ(line.top, 62);
      } else {
        EXPECT_EQ(line.top, look.lines[i - 1].bottom + 5);
      }
    }
    const int width = look.client.right, height = look.client.bottom;
    widths.push_back(width);
    EXPECT_EQ(width, widest > 380 ? widest + 140 : 520) << "widest line " << widest;
    // The buttons 10 pixels below the last line, however many lines there are.
    EXPECT_EQ(height, std::max({heights + 80, 200, 62 + heights + 60}));
    EXPECT_LE(look.lines.back().bottom + 10, look.buttons[2].top);
    EXPECT_EQ(look.window.right - look.window.left, width) << "a popup has no frame";
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(look.buttons[i].right, width - 20 - (2 - i) * 148) << "button " << i;
      EXPECT_EQ(look.buttons[i].bottom, height - 20) << "button " << i;
      EXPECT_EQ(look.buttons[i].right - look.buttons[i].left, 138);
      EXPECT_EQ(look.buttons[i].bottom - look.buttons[i].top, 30);
    }
  }
  // The rows really cover both sides of the 380-pixel rule.
  ASSERT_EQ(widths.size(), std::size(rows));
  EXPECT_EQ(widths[1], 520);
  EXPECT_GT(widths[2], 520);
  EXPECT_LE(widths[3], 640) << "the box's widest";
}

// At the largest text size a real box wraps its lines within its widest,
// makes its buttons large enough for their captions and keeps all of it
// inside, the buttons clear of the lines.
TEST_F(MessageBoxTest, LargestTextSizeWrapsAndGrowsTheButtons) {
  const UINT poplogo = static_cast<UINT>(Config().GetTextInt(L"poplogo"));
  // Back to the designed size however the test ends.
  struct TextSize {
    TextSize() { ApplySkinTextScale(225); }
    ~TextSize() { ApplySkinTextScale(100); }
  } largest;
  CMsgBoxDialog box(Config().GetText(L"ERROR_NODISKSPACE"), poplogo, kBoxOkCancel);
  const Look look = ShowAndClose(box);
  EXPECT_LE(look.client.right, 640);
  int wrapped = 0;
  for (size_t i = 0; i < look.lines.size(); ++i) {
    const RECT& line = look.lines[i];
    wrapped += look.wrapped_lines[i];
    EXPECT_TRUE(line.left >= 0 && line.right <= look.client.right &&
                line.bottom <= look.client.bottom)
        << "line " << i;
    for (int b = 1; b < 3; ++b) {
      RECT overlap;
      EXPECT_FALSE(IntersectRect(&overlap, &line, &look.buttons[b]))
          << "line " << i << ", button " << b;
    }
  }
  EXPECT_GT(wrapped, static_cast<int>(look.lines.size())) << "a long line wrapped";
  for (int b = 1; b < 3; ++b) {
    const RECT& button = look.buttons[b];
    EXPECT_TRUE(button.left >= 0 && button.right <= look.client.right &&
                button.bottom <= look.client.bottom)
        << "button " << b;
    const SIZE caption = MeasureText(SkinFont(3), box.button(b).text());
    EXPECT_GE(button.right - button.left, caption.cx) << "button " << b;
    EXPECT_GE(button.bottom - button.top, caption.cy) << "button " << b;
  }
}

// What a person sees at the box's corners: its frame, never the black of a
// transparent corner drawn over a rectangular window.
TEST_F(MessageBoxTest, CornersOnScreenAreTheFrame) {
  for (const wchar_t* text : {L"One line.", L"First line \\nsecond line \\nthird line"}) {
    SCOPED_TRACE(text);
    CMsgBoxDialog box(text, 0, kBoxOk);
    std::vector<COLORREF> corners;
    COLORREF left_edge = 0, bottom_edge = 0;
    test::BoxAnswerer answerer([&](HWND window) {
      Sleep(500);  // painted
      RECT frame;
      GetWindowRect(window, &frame);
      HDC screen = GetDC(nullptr);
      for (POINT corner : {POINT{frame.left, frame.top}, POINT{frame.right - 1, frame.top},
                           POINT{frame.left, frame.bottom - 1},
                           POINT{frame.right - 1, frame.bottom - 1}})
        corners.push_back(GetPixel(screen, corner.x, corner.y));
      left_edge = GetPixel(screen, frame.left, (frame.top + frame.bottom) / 2);
      bottom_edge = GetPixel(screen, (frame.left + frame.right) / 2, frame.bottom - 1);
      ReleaseDC(nullptr, screen);
      test::CloseBox(window);
    });
    box.DoModal(nullptr);
    ASSERT_EQ(corners.size(), 4u);
    EXPECT_EQ(left_edge, bottom_edge) << "one frame colour all round";
    for (size_t i = 0; i < corners.size(); ++i)
      EXPECT_EQ(corners[i], left_edge) << "corner " << i << ": " << std::hex << corners[i];
  }
}

// The real ShowMessageBox: where it shows and which window owns it. An owner
// that is gone leaves the box to the desktop.
TEST_F(MessageBoxTest, CentredOnAShownOwnerElseOnTheWorkArea) {
  RECT work;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP | WS_VISIBLE, 60, 80, 640, 480,
                               nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  HWND gone = CreateWindowExW(0, L"STATIC", L"gone", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                              nullptr, nullptr);
  ASSERT_NE(gone, nullptr);
  DestroyWindow(gone);
  const POINT work_centre = {(work.left + work.right) / 2, (work.top + work.bottom) / 2};
  struct Row {
    const char* why;
    HWND owner;
    bool shown;
    POINT centre;
    HWND box_owner;
  } rows[] = {
      {"a shown owner", owner, true, {60 + 320, 80 + 240}, owner},
      {"a hidden owner", owner, false, work_centre, owner},
      {"no owner", nullptr, true, work_centre, nullptr},
      {"an owner that is gone", gone, true, work_centre, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    ShowWindow(owner, row.shown ? SW_SHOWNA : SW_HIDE);
    RECT window = {};
    HWND box_owner = reinterpret_cast<HWND>(1);
    test::BoxAnswerer answerer([&](HWND box) {
      GetWindowRect(box, &window);
      box_owner = GetWindow(box, GW_OWNER);
      test::CloseBox(box);
    });
    EXPECT_EQ(ShowMessageBox(row.owner, 0, L"Where am I?", kBoxOk), IDOK);
    EXPECT_EQ(answerer.answered(), 1);
    EXPECT_NEAR((window.left + window.right) / 2, row.centre.x, 1);
    EXPECT_NEAR((window.top + window.bottom) / 2, row.centre.y, 1);
    EXPECT_EQ(box_owner, row.box_owner);
  }
  DestroyWindow(owner);
}

// Each kind of configured message shows its own icon on the screen: a
// refusal the error's cross on red, the restart question the warning's mark
// on amber, anything else the information's i on blue (read left of the
// mark, where every icon shows its colour).
TEST_F(MessageBoxTest, EachKindOfMessageShowsItsIcon) {
  const struct {
    const char* what;
    const wchar_t* key;
    UINT type;
    COLORREF colour;
  } cases[] = {
      {"a refusal", L"ERROR_NOTWRITEABLE", kBoxOk, RGB(0xC4, 0x2B, 0x1C)},
      {"the restart question", L"NEED_REBOOT", kBoxOkCancel, RGB(0xF2, 0xB1, 0x1B)},
      {"a notice", L"ID_UPDATE_PROMPT_DONE", kBoxOk, RGB(0x15, 0x65, 0xC0)},
      {"a refusal its caller calls a warning", L"ERROR_NOTWRITEABLE", kBoxOk | MB_ICONWARNING,
       RGB(0xF2, 0xB1, 0x1B)},
  };
  const POINT inside_icon = {kMsgBoxIconLeft + 13, kMsgBoxIconTop + 30};
  for (const auto& c : cases) {
    COLORREF seen = CLR_INVALID;
    test::BoxAnswerer answerer([&](HWND window) {
      RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
      test::WaitUntil(
          [&] {
            seen = test::ClientPixel(window, inside_icon.x, inside_icon.y);
            return seen == c.colour;
          },
          10000);
      test::CloseBox(window);
    });
    ShowConfigMessage(nullptr, c.key, c.type);
    EXPECT_EQ(answerer.answered(), 1) << c.what;
    EXPECT_EQ(seen, c.colour) << c.what << ": another icon, or none (" << std::hex << seen << ")";
  }
}

// The real ShowMessageBox, answered by a click on a button or by closing it;
// and ShowConfigMessage with its configured text and logo, its captions
// relabelled through the table.
TEST_F(MessageBoxTest, ButtonsCaptionsAndResults) {
  constexpr int kClose = -1;
  struct Row {
    const char* why;
    UINT type;
    int press;  // index of the shown button, left to right, or kClose
    int result;
    std::vector<std::wstring> captions;
    std::vector<UINT> ids;
    bool configured;  // ShowConfigMessage("NEED_REBOOT") under relabelled texts
  } rows[] = {
      {"OK box, its button", kBoxOk, 0, IDOK, {L"OK"}, {IDOK}, false},
      {"OK box closed", kBoxOk, kClose, IDOK, {L"OK"}, {IDOK}, false},
      {"OK/Cancel, left button", kBoxOkCancel, 0, IDOK, {L"OK", L"Cancel"}, {IDOK, IDCANCEL},
       false},
      {"OK/Cancel, right button", kBoxOkCancel, 1, IDCANCEL, {L"OK", L"Cancel"},
       {IDOK, IDCANCEL}, false},
      {"OK/Cancel closed", kBoxOkCancel, kClose, IDCANCEL, {L"OK", L"Cancel"}, {IDOK, IDCANCEL},
       false},
      {"icon bits above the low four keep the buttons", kBoxOkCancel | MB_ICONINFORMATION, 1,
       IDCANCEL, {L"OK", L"Cancel"}, {IDOK, IDCANCEL}, false},
      {"configured text, relabelled captions", kBoxOkCancel, 1, IDCANCEL, {L"Later", L"Now"},
       {IDOK, IDCANCEL}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    std::optional<test::ShownMessageBox> shown;
    test::BoxAnswerer answerer([&](HWND window) {
      shown = test::ReadMessageBox(window);
      if (row.press == kClose || !test::ClickMessageBoxButton(window, row.press))
        test::CloseBox(window);
    });
    int result = 0;
    if (row.configured) {
      SetMessageBoxTexts(L"Box title", L"Later", L"Now", L"", L"", L"", L"", L"", L"");
      result = ShowConfigMessage(nullptr, L"NEED_REBOOT", row.type);
      SetDefaultMessageBoxTexts();
    } else {
      result = ShowMessageBox(nullptr, 0, L"Proceed?", row.type);
    }
    EXPECT_EQ(result, row.result);
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->title, row.configured ? L"Box title" : L"Norvale Vanta Security");
    EXPECT_EQ(shown->lines, std::vector<std::wstring>{row.configured
                                                          ? Config().GetText(L"NEED_REBOOT")
                                                          : L"Proceed?"});
    EXPECT_EQ(shown->captions, row.captions);
    EXPECT_EQ(shown->ids, row.ids);
    if (row.configured) {
      EXPECT_TRUE(shown->has_logo) << "the configured poplogo";
    }
  }
}

TEST(MessageBoxLayout, LinesBreakAtBackslashN) {
  struct Row {
    const char* why;
    std::wstring text;
    std::vector<std::wstring> lines;
  } rows[] = {
      {"no break", L"one line", {L"one line"}},
      {"the configuration's break", L"first \\nsecond", {L"first ", L"second"}},
      {"a break at the end leaves an empty line", L"first\\n", {L"first", L""}},
      {"a real line feed is not a break", L"first\nsecond", {L"first\nsecond"}},
      {"an escaped backslash still breaks", L"a\\\\nb", {L"a\\", L"b"}},
      {"empty text is one empty line", L"", {L""}},
  };
  for (const Row& row : rows) EXPECT_EQ(SplitMessageLines(row.text), row.lines) << row.why;
}

// At 150 % every margin, minimum and button of the box is the 96-DPI one
// times 1.5, around lines measured at 150 %.
TEST(MessageBoxLayout, GeometryScalesWithTheDpi) {
  struct Row {
    const char* why;
    std::vector<SIZE> lines;
    bool logo;
    SIZE client;
    POINT first_line;
  } rows[] = {
      {"one short line: the minimum size, centred on the icon", {{300, 24}}, true,
       {780, 300}, {165, 93 + (75 - 24) / 2}},
      {"a wide line widens the box by its margins", {{900, 24}, {100, 24}}, true,
       {900 + 210, 300}, {165, 93}},
      {"many lines grow it below, the buttons 15 below the last",
       std::vector<SIZE>(6, SIZE{100, 24}), false, {780, 93 + 6 * (24 + 8) + 15 + 45 + 30},
       {45, 93}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const SIZE client = MessageBoxClientSize(row.lines, 144);
    EXPECT_EQ(client.cx, row.client.cx);
    EXPECT_EQ(client.cy, row.client.cy);
    const std::vector<POINT> origins = MessageLineOrigins(row.lines, row.logo, 144);
    EXPECT_EQ(origins[0].x, row.first_line.x);
    EXPECT_EQ(origins[0].y, row.first_line.y);
    // The buttons: 207 by 45, 30 from the bottom right, 15 apart.
    const std::array<POINT, 3> buttons = MessageButtonOrigins(client, 144);
    EXPECT_EQ(buttons[2].x, client.cx - 207 - 30);
    EXPECT_EQ(buttons[2].y, client.cy - 45 - 30);
    EXPECT_EQ(buttons[1].x, buttons[2].x - 207 - 15);
  }
}

TEST(MessageBoxLayout, CentringStaysInsideTheWorkArea) {
  const RECT work = {0, 0, 1024, 738};
  const RECT middle = {200, 100, 800, 500};
  const RECT right_edge = {900, 600, 1200, 800};
  struct Row {
    const char* why;
    const RECT* owner;
    SIZE size;
    POINT origin;
  } rows[] = {
      {"centred on the owner", &middle, {520, 200}, {240, 200}},
      {"no owner: centred on the work area", nullptr, {520, 200}, {252, 269}},
      {"an owner at the edge: pulled back inside", &right_edge, {520, 200}, {504, 538}},
      {"larger than the work area: top-left corner shown", nullptr, {1100, 800}, {0, 0}},
  };
  for (const Row& row : rows) {
    const POINT origin = CenteredOrigin(row.size, row.owner, work);
    EXPECT_EQ(origin.x, row.origin.x) << row.why;
    EXPECT_EQ(origin.y, row.origin.y) << row.why;
  }
}

}  // namespace
}  // namespace norvale
