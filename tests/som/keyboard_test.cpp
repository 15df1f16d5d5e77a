// The keyboard in the toolkit: which key does what and where Tab goes, as
// tables; then the element manager in a real window: the stops of buttons,
// links and check boxes, Space and Enter acting as a click (Enter on a check
// box pressing the default button instead), and the focus
// ring that shows only once the keyboard has been used.
#include <gtest/gtest.h>

#include <vector>

#include "som/focus_ring.h"
#include "som/keyboard_focus.h"
#include "som/som_controls.h"
#include "som/som_text.h"
#include "som/test_host.h"

namespace norvale {
namespace {

using test::TestHost;

TEST(SomKeys, EachKeyHasOneMeaning) {
  struct Row {
    const char* why;
    UINT key;
    bool shift, alt, repeat;
    SomKeyAction action;
  } rows[] = {
      {"Tab moves on", VK_TAB, false, false, false, SomKeyAction::kNextStop},
      {"Shift+Tab moves back", VK_TAB, true, false, false, SomKeyAction::kPreviousStop},
      {"a held Tab keeps moving", VK_TAB, false, false, true, SomKeyAction::kNextStop},
      {"Space clicks", VK_SPACE, false, false, false, SomKeyAction::kActivate},
      {"Enter is its own key", VK_RETURN, false, false, false, SomKeyAction::kEnter},
      {"a held Space clicks once", VK_SPACE, false, false, true, SomKeyAction::kNone},
      {"a held Enter installs once", VK_RETURN, false, false, true, SomKeyAction::kNone},
      {"Esc is the host's", VK_ESCAPE, false, false, false, SomKeyAction::kCancel},
      {"Alt+F4 is the system's", VK_F4, false, true, false, SomKeyAction::kNone},
      {"Alt+Tab is the system's", VK_TAB, false, true, false, SomKeyAction::kNone},
      {"letters do nothing", 'A', false, false, false, SomKeyAction::kNone},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(DecideSomKey(row.key, row.shift, row.alt, row.repeat), row.action);
  }
}

TEST(SomKeys, EnterPressesTheFocusedButtonOrLinkElseTheDefault) {
  struct Row {
    const char* why;
    SomRole focused;
    bool focused_available, default_available;
    EnterTarget target;
  } rows[] = {
      {"a focused button is pressed", SomRole::kPushButton, true, true, EnterTarget::kFocused},
      {"a focused link is followed", SomRole::kLink, true, true, EnterTarget::kFocused},
      {"a check box is not toggled: the default", SomRole::kCheckBox, true, true,
       EnterTarget::kDefault},
      {"a check box without a default: nothing", SomRole::kCheckBox, true, false,
       EnterTarget::kNothing},
      {"no focus: the default", SomRole::kNone, false, true, EnterTarget::kDefault},
      {"a disabled focused button: the default", SomRole::kPushButton, false, true,
       EnterTarget::kDefault},
      {"a disabled default: nothing", SomRole::kStaticText, true, false, EnterTarget::kNothing},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(DecideEnter(row.focused, row.focused_available, row.default_available),
              row.target);
  }
}

TEST(SomKeys, TabSkipsWhatCannotTakeTheFocusAndWraps) {
  struct Row {
    const char* why;
    std::vector<bool> available;
    int current;
    bool backward;
    int next;
  } rows[] = {
      {"the next one", {true, true, true}, 0, false, 1},
      {"past the last to the first", {true, true, true}, 2, false, 0},
      {"before the first to the last", {true, true, true}, 0, true, 2},
      {"a disabled one is skipped", {true, false, true}, 0, false, 2},
      {"skipped going back too", {true, false, true}, 2, true, 0},
      {"from a stop that became unavailable", {true, false, true}, 1, false, 2},
      {"no focus yet: the first", {false, true, true}, -1, false, 1},
      {"no focus yet, back: the last", {true, true, false}, -1, true, 1},
      {"the only one stays", {false, true, false}, 1, false, 1},
      {"nothing available", {false, false}, 0, false, -1},
      {"no stops at all", {}, -1, false, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(NextFocusStop(row.available, row.current, row.backward), row.next);
  }
}

class SomKeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host.CreateAt(60, 60, 320, 160));
    SetForegroundWindow(host.m_hWnd);
    SetFocus(host.m_hWnd);
    first.Create(&host, 0, 0, 20, 20, 60, 24, 101, kSomVisible);
    links.SetText(L"Read {&#a=button:201}this{&#/a} and {&#a=button:202}that{&#/a}.");
    links.Create(&host, 0, 0, 20, 70, 0, 0, 0, kSomVisible | kSomAutoSize);
    box.Create(&host, 0, 0, 200, 20, 20, 20, 301, kSomVisible);
    last.Create(&host, 0, 0, 200, 70, 60, 24, 102, kSomVisible);
    host.SetTabOrder({&first, &links, &box, &last});
    host.SetFocusElement(&first);
  }
  void TearDown() override { host.DestroyWindow(); }

  void Key(WPARAM key, bool held = false) {
    ::SendMessageW(host.m_hWnd, WM_KEYDOWN, key, held ? (1 << 30) | 1 : 1);
  }
  // A pixel of the ring's dark band left of what has the focus.
  COLORREF LeftOf(const CSomWnd& element, int stop = 0) {
    UpdateWindow(host.m_hWnd);
    RECT place = element.FocusRect(stop);
    HDC dc = GetDC(host.m_hWnd);
    const COLORREF colour =
        GetPixel(dc, element.rect().left + place.left - kSomFocusRingOutset,
                 element.rect().top + (place.top + place.bottom) / 2);
    ReleaseDC(host.m_hWnd, dc);
    return colour;
  }
  std::vector<UINT> Commands() {
    std::vector<UINT> ids;
    for (const auto& command : host.commands) ids.push_back(command.id);
    return ids;
  }

  TestHost host;
  CSomButton3 first, last;
  CSomTextWnd links;
  CSomCheckBox box{nullptr, false};
};

TEST_F(SomKeyboardTest, TabVisitsEveryStopAndSpaceOrEnterActsAsTheClick) {
  ASSERT_EQ(links.FocusStops(), 2);
  last.Enable(false);
  struct Step {
    WPARAM key;
    const CSomWnd* focus;
    int stop;
  } steps[] = {
      {VK_RETURN, &first, 0}, {VK_TAB, &links, 0}, {VK_RETURN, &links, 0},
      {VK_TAB, &links, 1},    {VK_SPACE, &links, 1}, {VK_TAB, &box, 0},
      {VK_SPACE, &box, 0},
      // The disabled button is passed over: round to the first again.
      {VK_TAB, &first, 0},    {VK_SPACE, &first, 0},
  };
  for (const Step& step : steps) {
    Key(step.key);
    EXPECT_EQ(host.focus_element(), step.focus);
    EXPECT_EQ(host.focus_stop(), step.stop);
  }
  EXPECT_EQ(Commands(), (std::vector<UINT>{101, 201, 202, 301, 101}));
  EXPECT_TRUE(box.GetCheck()) << "Space ticks a check box as a click does";

  // Held down, Space and Enter act once; Shift+Tab goes back.
  Key(VK_SPACE, true);
  Key(VK_RETURN, true);
  EXPECT_EQ(host.commands.size(), 5u);
  EXPECT_TRUE(host.MoveFocus(true));
  EXPECT_EQ(host.focus_element(), &box);

  // A button disabled while it has the focus takes no key.
  host.SetFocusElement(&last);
  Key(VK_RETURN);
  EXPECT_EQ(host.commands.size(), 5u);
}

// With a default button, Enter on the check box presses it and leaves the
// box as it was; Space still ticks; a disabled default takes no Enter.
TEST_F(SomKeyboardTest, EnterOnACheckBoxPressesTheDefaultButton) {
  host.SetDefaultElement(&last);
  host.SetFocusElement(&box);
  Key(VK_RETURN);
  EXPECT_EQ(Commands(), (std::vector<UINT>{102})) << "Enter on the box did not press the default";
  EXPECT_FALSE(box.GetCheck()) << "Enter toggled the check box";
  Key(VK_SPACE);
  EXPECT_TRUE(box.GetCheck()) << "Space did not tick the box";
  // On a link or another button, Enter acts there.
  host.SetFocusElement(&links, 1);
  Key(VK_RETURN);
  host.SetFocusElement(&first);
  Key(VK_RETURN);
  EXPECT_EQ(Commands(), (std::vector<UINT>{102, 301, 202, 101}));
  last.Enable(false);
  host.SetFocusElement(&box);
  Key(VK_RETURN);
  EXPECT_EQ(host.commands.size(), 4u) << "a disabled default was pressed";
  EXPECT_TRUE(box.GetCheck());
}

TEST_F(SomKeyboardTest, TheRingShowsOnlyAfterTheKeyboardIsUsed) {
  UpdateWindow(host.m_hWnd);
  ASSERT_EQ(GetFocus(), host.m_hWnd) << "the host needs the keyboard";
  EXPECT_EQ(LeftOf(first), test::kHostBackground) << "a ring before any key";
  EXPECT_FALSE(host.FocusRingShown());

  Key(VK_TAB);
  EXPECT_EQ(LeftOf(links, 0), kSomFocusRingColour) << "no ring after Tab";
  // Moving on takes the ring along and leaves the background behind.
  Key(VK_TAB);
  EXPECT_EQ(LeftOf(links, 1), kSomFocusRingColour);
  EXPECT_EQ(LeftOf(links, 0), test::kHostBackground) << "the old ring stayed";

  // A mouse hover over the link redraws it: the ring across it is kept.
  test::Mouse(host.m_hWnd, WM_MOUSEMOVE, links.rect().left + links.FocusRect(1).left + 2,
              links.rect().top + 3);
  EXPECT_EQ(LeftOf(links, 1), kSomFocusRingColour) << "hover painted over the ring";

  // The system's own state rules: hidden again, the ring goes.
  ::SendMessageW(host.m_hWnd, WM_UPDATEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS), 0);
  EXPECT_EQ(LeftOf(links, 1), test::kHostBackground);

  // Hiding what has the focus takes its ring along.
  Key(VK_TAB);
  EXPECT_EQ(LeftOf(box), kSomFocusRingColour);
  box.SetVisible(false);
  EXPECT_EQ(LeftOf(box), test::kHostBackground) << "a ring round nothing";
}

TEST_F(SomKeyboardTest, AWindowOpenedByAKeyShowsItsRingAtOnce) {
  struct Row {
    const char* why;
    bool by_key;
  } rows[] = {{"opened by a key", true}, {"opened by a click", false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    if (row.by_key) {
      Key(VK_TAB);
    } else {
      test::Mouse(host.m_hWnd, WM_LBUTTONDOWN, 300, 150);
      test::Mouse(host.m_hWnd, WM_LBUTTONUP, 300, 150);
    }
    TestHost opened;
    ASSERT_TRUE(opened.CreateAt(100, 100, 200, 100));
    CSomButton3 button;
    button.Create(&opened, 0, 0, 20, 20, 60, 24, 401, kSomVisible);
    opened.SetFocusElement(&button);
    opened.FollowLastInput();
    EXPECT_EQ(opened.focus_cues_shown(), row.by_key);
    opened.DestroyWindow();
  }
}

}  // namespace
}  // namespace norvale
