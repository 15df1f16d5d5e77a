// Installer.exe driven from the keyboard alone, with real key input on the
// display: Enter the moment the window shows installs, the focus ring shows only after the first key, Tab visits the
// elements in reading order (the unfolded options panel's folder button
// after the options button) and passes over the install button while the
// licence is not accepted, Enter installs only with it accepted, Esc folds
// the options panel before it closes, Alt+F4 closes, and the arrow keys
// choose a language in the language menu.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <vector>

#include "common/folders.h"
#include "common/result_codes.h"
#include "som/focus_ring.h"
#include "support/test_paths.h"
#include "ui/main_window_points.h"
#include "ui/screen_reader_client.h"
#include "ui/window_driver.h"

namespace norvale {
namespace {

using test::kOptionsClass;
using test::kMainClass;
using test::PressKey;
using test::ClientHeight;
using test::kLicenceRowY;
using test::LicenceBoxX;
using test::WaitUntil;

constexpr DWORD kWindowLimitMs = 90000;
constexpr DWORD kInstallLimitMs = 240000;

// The ring's dark band right of an element whose right edge is known from the
// layout: the close button ends 10 pixels from the right edge, the language
// button 20 pixels before the close button, the options button 10 from the
// right edge; the licence box is found on its row.
constexpr POINT kRightOfClose = {552 - 10 + 2, 21};
constexpr POINT kRightOfLanguage = {552 - 10 - 22 - 20 + 2, 21};
constexpr POINT kRightOfOptions = {552 - 10 + 2, 415};

using Session = test::WindowSession;

Session Start() {
  return test::StartShown(test::BinFile(L"Installer.exe"), kMainClass, test::kShadowClass,
                          kWindowLimitMs);
}

bool RingAt(HWND main, POINT p) { return test::ClientPixel(main, p.x, p.y) == kSomFocusRingColour; }

// The panel's folder button ends 26 pixels from the panel's right edge: its
// ring crosses the column just right of it.
bool RingBesideFolderButton(HWND panel) {
  const RECT column = {552 - 26 + 2, 0, 552 - 26 + 3, 98};
  for (COLORREF pixel : test::ClientPixels(panel, column))
    if (pixel == kSomFocusRingColour) return true;
  return false;
}

// What each Tab did is read from the ring, waited for by the caller.
void Tabs(int count) { test::PressKeys(VK_TAB, count); }

// The install button's face, clear of its text: the accent colour while the
// licence is accepted, grey while it is not.
constexpr POINT kInstallFace = {190, 328};
constexpr COLORREF kAccent = RGB(0x15, 0x65, 0xC0);

bool Ring(HWND main, POINT p) { return WaitUntil([&] { return RingAt(main, p); }, 10000); }
bool NoRing(HWND main, POINT p) { return WaitUntil([&] { return !RingAt(main, p); }, 10000); }

TEST(KeyboardTest, InstallFromTheKeyboardWithTheLicenceGateHolding) {
  Session session = Start();
  ASSERT_NE(session.main, nullptr) << "no main window";
  HWND main = session.main;

  // Mouse users see today's window: no ring anywhere it could be.
  for (POINT p : {kRightOfClose, kRightOfLanguage, kRightOfOptions})
    EXPECT_FALSE(RingAt(main, p)) << "a ring before any key at " << p.x << "," << p.y;

  // The licence unticked (by the mouse), Enter on the install button, where
  // the focus starts, installs nothing. Tab, which moves on from the install
  // button's place to the close button, comes after Enter in the window's
  // queue: once its ring shows, Enter has been handled, however late, and
  // the window is still the one that asks for the licence.
  const int box_x = LicenceBoxX(main);
  ASSERT_GT(box_x, 0);
  test::ClickClient(main, box_x, kLicenceRowY);
  PressKey(VK_RETURN);
  PressKey(VK_TAB);
  EXPECT_TRUE(WaitUntil([&] { return RingAt(main, kRightOfClose); }, 10000))
      << "no ring on the close button after Enter and Tab";
  EXPECT_EQ(ClientHeight(main), 434) << "Enter installed without the licence accepted";

  // Then the language button, then the licence box, which Space ticks again.
  Tabs(1);
  EXPECT_TRUE(Ring(main, kRightOfLanguage)) << "no ring on the language button";
  EXPECT_TRUE(NoRing(main, kRightOfClose)) << "the old ring stayed";
  Tabs(1);
  PressKey(VK_SPACE);
  EXPECT_TRUE(WaitUntil(
      [&] { return test::ClientPixel(main, kInstallFace.x, kInstallFace.y) == kAccent; }, 10000))
      << "Space did not tick the box (the install button stayed grey)";

  // Its two links, the experience box and its link, then the options button:
  // Enter unfolds the panel.
  Tabs(5);
  EXPECT_TRUE(Ring(main, kRightOfOptions)) << "the options button is not fifth after the box";
  PressKey(VK_RETURN);
  const DWORD pid = session.program.pid;
  HWND panel = nullptr;
  ASSERT_TRUE(WaitUntil(
      [&] { return (panel = test::VisibleWindowOf(pid, kOptionsClass)) != nullptr; }, 5000))
      << "Enter did not unfold the options";
  EXPECT_FALSE(RingBesideFolderButton(panel)) << "the folder button has a ring before Tab";

  // Tab takes the keyboard into the panel, onto the folder button; Enter
  // opens the folder browser, Esc cancels it and the keyboard is back on the
  // button; Shift+Tab returns to the options button.
  Tabs(1);
  EXPECT_TRUE(WaitUntil([&] { return RingBesideFolderButton(panel); }, 10000))
      << "Tab after the options button did not reach the folder button";
  EXPECT_FALSE(RingAt(main, kRightOfOptions)) << "the options button kept its ring";
  PressKey(VK_RETURN);
  EXPECT_TRUE(
      WaitUntil([&] { return test::VisibleWindowOf(pid, L"#32770") != nullptr; }, 15000))
      << "Enter on the folder button opened no folder browser";
  PressKey(VK_ESCAPE);
  EXPECT_TRUE(
      WaitUntil([&] { return test::VisibleWindowOf(pid, L"#32770") == nullptr; }, 10000))
      << "Esc did not cancel the folder browser";
  EXPECT_TRUE(WaitUntil([&] { return RingBesideFolderButton(panel); }, 10000))
      << "the keyboard did not come back to the folder button";
  test::PressChord(VK_SHIFT, VK_TAB);
  EXPECT_TRUE(WaitUntil([&] { return RingAt(main, kRightOfOptions); }, 10000))
      << "Shift+Tab from the folder button did not return to the options button";

  // Esc in the panel folds it, leaves the window up and the keyboard on the
  // options button.
  Tabs(1);
  EXPECT_TRUE(WaitUntil([&] { return RingBesideFolderButton(panel); }, 10000));
  PressKey(VK_ESCAPE);
  EXPECT_TRUE(WaitUntil([&] { return test::VisibleWindowOf(pid, kOptionsClass) == nullptr; }, 5000))
      << "Esc did not fold the options";
  EXPECT_TRUE(IsWindowVisible(main)) << "Esc closed the window with the panel open";
  EXPECT_TRUE(WaitUntil([&] { return RingAt(main, kRightOfOptions); }, 10000))
      << "the keyboard did not come back to the options button";

  // The install button, now accepted: Enter installs into the default folder.
  Tabs(1);
  PressKey(VK_RETURN);
  EXPECT_TRUE(WaitUntil([&] { return ClientHeight(main) == 366; }, 10000))
      << "Enter on the install button did not install";
  // While it runs Esc does nothing: the close button cannot be used.
  PressKey(VK_ESCAPE);
  auto code = test::WaitForExit(session.program.process.get(), kInstallLimitMs);
  ASSERT_TRUE(code.has_value()) << "the installer did not end";
  EXPECT_EQ(*code, static_cast<DWORD>(kResultOk));
  EXPECT_TRUE(IsDirectory(DefaultInstallFolder()));
}

// The key just typed (`key` names it) started the install, which ends with 0
// in the default folder.
void ExpectInstalledBy(const Session& session, const char* key) {
  const bool started = WaitUntil([&] { return ClientHeight(session.main) == 366; }, 10000);
  EXPECT_TRUE(started) << key << " did not install";
  // A window left waiting would hold the test until its limit.
  if (!started) TerminateProcess(session.program.process.get(), 1);
  auto code = test::WaitForExit(session.program.process.get(), kInstallLimitMs);
  ASSERT_TRUE(code.has_value()) << "the installer did not end";
  EXPECT_EQ(*code, static_cast<DWORD>(kResultOk));
  EXPECT_TRUE(IsDirectory(DefaultInstallFolder()));
}

// Enter after `tabs` Tabs from the start installs into the default folder.
void ExpectEnterInstalls(int tabs) {
  Session session = Start();
  ASSERT_NE(session.main, nullptr) << "no main window";
  Tabs(tabs);
  PressKey(VK_RETURN);
  ExpectInstalledBy(session, "Enter");
}

// A person who sees the window press Enter at once: nobody brought it to
// the front, it took the keyboard itself and its install button has it.
TEST(KeyboardTest, EnterAtOnceInstalls) { ExpectEnterInstalls(0); }

// On the ticked licence box (the close button, the language button, then the
// box), Enter is the install button's, as a dialog's default button: it
// neither unticks the box nor leaves the install undone.
TEST(KeyboardTest, EnterOnTheLicenceBoxInstalls) { ExpectEnterInstalls(3); }

// The licence box's face, inside the ring a focus puts round it.
std::vector<COLORREF> LicenceBoxFace(HWND main, int box_x) {
  return test::ClientPixels(main, {box_x - 6, kLicenceRowY - 6, box_x + 10, kLicenceRowY + 6});
}

// Alt shows the access keys underlined (the focus ring alone does not), and
// Alt+letter does what a click does: Alt+A unticks and ticks the licence
// box, Alt+I installs only while it is ticked. Nobody brings the window to
// the front: it has the keyboard from its first frame.
TEST(KeyboardTest, AccessKeysShowOnAltTickTheLicenceAndInstall) {
  // As Windows is set by default: access keys hidden until Alt is pressed
  // (Wine's prefix underlines them always).
  ASSERT_TRUE(SystemParametersInfoW(SPI_SETKEYBOARDCUES, 0, reinterpret_cast<void*>(FALSE),
                                    SPIF_UPDATEINIFILE));
  Session session = Start();
  ASSERT_NE(session.main, nullptr) << "no main window";
  HWND main = session.main;
  // Inside the install button's face, where its words are (the ring is
  // drawn outside it).
  const RECT install_face = {183, 314, 369, 342};
  const std::vector<COLORREF> plain = test::ClientPixels(main, install_face);
  ASSERT_FALSE(plain.empty());

  // Tab away and back: the ring shows, the words are drawn as before.
  Tabs(1);
  test::PressChord(VK_SHIFT, VK_TAB);
  Sleep(300);
  EXPECT_TRUE(RingAt(main, {379 + 2, 328})) << "no ring on the install button";
  EXPECT_EQ(test::ClientPixels(main, install_face), plain) << "an underline before Alt";

  // Alt held: the access key of the install button is underlined.
  test::SendKey(VK_MENU, false);
  EXPECT_TRUE(WaitUntil([&] { return test::ClientPixels(main, install_face) != plain; }, 10000))
      << "no underline while Alt is held";
  const int box_x = LicenceBoxX(main);
  ASSERT_GT(box_x, 0);
  const std::vector<COLORREF> ticked = LicenceBoxFace(main, box_x);
  test::SendKey('A', false);
  test::SendKey('A', true);
  test::SendKey(VK_MENU, true);
  EXPECT_TRUE(WaitUntil([&] { return LicenceBoxFace(main, box_x) != ticked; }, 10000))
      << "Alt+A did not untick the licence box";

  test::PressChord(VK_MENU, 'I');
  Sleep(1500);
  EXPECT_EQ(ClientHeight(main), 434) << "Alt+I installed without the licence accepted";
  test::PressChord(VK_MENU, 'A');
  EXPECT_TRUE(WaitUntil([&] { return LicenceBoxFace(main, box_x) == ticked; }, 10000))
      << "Alt+A did not tick the licence box again";
  test::PressChord(VK_MENU, 'I');
  ExpectInstalledBy(session, "Alt+I");
}

TEST(KeyboardTest, EscAndAltF4CloseAndInstallNothing) {
  struct Row {
    const char* why;
    WORD modifier;
    WORD key;
  } rows[] = {
      {"Esc acts as the close button", 0, VK_ESCAPE},
      {"Alt+F4 closes", VK_MENU, VK_F4},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    Session session = Start();
    ASSERT_NE(session.main, nullptr);
    if (row.modifier) {
      test::PressChord(row.modifier, row.key);
    } else {
      PressKey(row.key);
    }
    auto code = test::WaitForExit(session.program.process.get(), 60000);
    EXPECT_EQ(code, std::optional<DWORD>(kResultOk));
    EXPECT_FALSE(IsDirectory(DefaultInstallFolder())) << "closing installed something";
  }
}


TEST(KeyboardTest, LanguageByArrowKeysInTheMenu) {
  Session session = Start();
  ASSERT_NE(session.main, nullptr);
  test::ComApartment com;
  ASSERT_TRUE(SUCCEEDED(com.result));
  test::ScreenReaderClient reader;
  ASSERT_EQ(reader.Connect(session.main), S_OK);
  auto menu_shown = [&] { return test::VisibleWindowOf(session.program.pid, L"#32768") != nullptr; };
  auto named = [&](const wchar_t* name) {
    return test::FindChild(reader.Children(), ROLE_SYSTEM_PUSHBUTTON, name).id != 0;
  };
  ASSERT_TRUE(named(L"Install"));

  // From the install button: the close button, then the language button,
  // whose Enter opens the menu; Down three times is Russian.
  Tabs(2);
  EXPECT_TRUE(Ring(session.main, kRightOfLanguage));
  // The ring goes round the whole control, the globe and the name too: its
  // left side lies well left of the chevron.
  int ring_left = kRightOfLanguage.x;
  for (int x = 300; x < kRightOfLanguage.x && ring_left == kRightOfLanguage.x; ++x)
    if (RingAt(session.main, {x, kRightOfLanguage.y})) ring_left = x;
  EXPECT_LT(ring_left, kRightOfLanguage.x - 22 - 14 - 30)
      << "the ring goes round the chevron alone, not the language's name and globe";
  PressKey(VK_RETURN);
  ASSERT_TRUE(WaitUntil(menu_shown, 5000))
      << "Enter on the language button opened no menu";
  test::PressKeys(VK_DOWN, 3);
  PressKey(VK_RETURN);
  EXPECT_TRUE(WaitUntil([&] { return named(L"Установить"); }, 10000))
      << "the arrow keys and Enter did not switch to Russian";
  EXPECT_FALSE(named(L"Install"));
  // The keyboard stays on the language button.
  EXPECT_TRUE(RingAt(session.main, kRightOfLanguage));

  // Esc in the menu closes it and chooses nothing.
  PressKey(VK_RETURN);
  ASSERT_TRUE(WaitUntil(menu_shown, 5000));
  PressKey(VK_DOWN);
  PressKey(VK_ESCAPE);
  EXPECT_TRUE(WaitUntil([&] { return !menu_shown(); }, 5000))
      << "Esc did not close the menu";
  // Tab comes after Esc, and after anything the menu posted, in the
  // window's queue: once the ring has left the language button, whatever Esc
  // did is done.
  EXPECT_TRUE(Ring(session.main, kRightOfLanguage)) << "the menu took the keyboard along";
  Tabs(1);
  EXPECT_TRUE(NoRing(session.main, kRightOfLanguage)) << "Tab after the menu was not handled";
  EXPECT_TRUE(named(L"Установить")) << "Esc in the menu changed the language";
  EXPECT_TRUE(IsWindowVisible(session.main)) << "Esc in the menu closed the window";
}

}  // namespace
}  // namespace norvale
