// The skinned message box answered from the keyboard with real key input:
// Enter gives the first button, Esc what closing the box gives, Tab and
// Shift+Tab move between the buttons and Space or Enter press the one that
// has the focus.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "support/box_answerer.h"
#include "ui/message_box.h"
#include "ui/message_box_fixture.h"
#include "ui/message_box_dialog.h"
#include "ui/window_driver.h"

namespace norvale {
namespace {

struct Key {
  WORD key;
  bool shift;
};

// Real key input to the box, as a person types it.
void Type(HWND box, const std::vector<Key>& keys) {
  SetForegroundWindow(box);
  Sleep(200);
  for (const Key& k : keys) {
    if (k.shift) {
      test::PressChord(VK_SHIFT, k.key);
    } else {
      test::PressKey(k.key);
    }
  }
}

using MessageBoxKeysTest = test::MessageBoxFixture;

TEST_F(MessageBoxKeysTest, EnterEscTabAndSpaceAnswerAsTheButtonsDo) {
  const Key enter = {VK_RETURN, false}, esc = {VK_ESCAPE, false}, tab = {VK_TAB, false},
            back = {VK_TAB, true}, space = {VK_SPACE, false};
  struct Row {
    const char* why;
    UINT type;
    std::vector<Key> keys;
    INT_PTR result;
  } rows[] = {
      {"Enter is OK in a one-button box", kBoxOk, {enter}, IDOK},
      {"Esc closes a one-button box: OK, not Cancel", kBoxOk, {esc}, IDOK},
      {"Tab has only the one button to go to", kBoxOk, {tab, tab, enter}, IDOK},
      {"Enter is the first button of two", kBoxOkCancel, {enter}, IDOK},
      {"Esc closes a two-button box: Cancel", kBoxOkCancel, {esc}, IDCANCEL},
      {"Tab moves to the second button", kBoxOkCancel, {tab, enter}, IDCANCEL},
      {"Tab wraps round to the first", kBoxOkCancel, {tab, tab, enter}, IDOK},
      {"Shift+Tab goes back, wrapping", kBoxOkCancel, {back, space}, IDCANCEL},
      {"Space presses the focused button", kBoxOkCancel, {space}, IDOK},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    CMsgBoxDialog box(L"Answered by keys.", 0, row.type);
    test::BoxAnswerer answerer([&](HWND window) {
      Type(window, row.keys);
      // Keys that do not answer leave the box up: closing it then gives a
      // result no row expects from its keys alone only when they failed.
      if (IsWindow(window)) Sleep(300);
      if (IsWindow(window)) PostMessageW(window, WM_COMMAND, 7 /* IDNO */, 0);
    });
    EXPECT_EQ(box.DoModal(nullptr), row.result);
  }
}

}  // namespace
}  // namespace norvale
