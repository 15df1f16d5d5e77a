// Installer.exe read and driven the way a screen reader does it, from this
// other process: the main window's MSAA children with their roles, names (in
// two languages) and states, the licence box unticked by its default action,
// and a whole install done by default actions alone.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleacc.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "common/folders.h"
#include "common/result_codes.h"
#include "common/unique_handle.h"
#include "support/test_paths.h"
#include "ui/main_window_points.h"
#include "ui/screen_reader_client.h"
#include "ui/win_event_recorder.h"
#include "ui/window_driver.h"

namespace norvale {
namespace {

using test::kMainClass;
using test::AccessibleChild;
using test::FindChild;
using test::FirstOfRole;
using test::ScreenReaderClient;
using test::WaitUntil;

constexpr DWORD kWindowLimitMs = 90000;
constexpr DWORD kInstallLimitMs = 240000;

using Session = test::WindowSession;

Session Start() {
  return test::StartShown(test::BinFile(L"Installer.exe"), kMainClass, test::kShadowClass,
                          kWindowLimitMs);
}

// The children whose names depend on the language, with each language's words.
struct LanguageTexts {
  const wchar_t* language;
  const wchar_t* language_button;  // its label, then the language
  const wchar_t* install;
  const wchar_t* options;
  const wchar_t* close;
  const wchar_t* globe;
  // The default actions of a button, a ticked box and a link.
  const wchar_t* press;
  const wchar_t* uncheck;
  const wchar_t* jump;
  // The access keys of the install and options buttons and the two boxes.
  const wchar_t* shortcuts[4];
};
constexpr LanguageTexts kEnglish = {
    L"English", L"Language: English", L"Install", L"Options", L"Close", L"Language",
    L"Press",   L"Uncheck",           L"Jump",    {L"Alt+I", L"Alt+O", L"Alt+A", L"Alt+J"}};
constexpr LanguageTexts kRussian = {
    L"Русский", L"Язык: Русский", L"Установить", L"Параметры", L"Закрыть", L"Язык",
    L"Нажать",  L"Снять флажок",  L"Перейти",    {L"Alt+У", L"Alt+П", L"Alt+Л", L"Alt+Ч"}};

void ExpectNamedIn(const std::vector<AccessibleChild>& children, const LanguageTexts& texts) {
  const AccessibleChild language = FindChild(children, ROLE_SYSTEM_PUSHBUTTON,
                                             texts.language_button);
  EXPECT_NE(language.id, 0) << "no language button read by its label and the language";
  EXPECT_NE(language.state & STATE_SYSTEM_HASPOPUP, 0) << "the language menu is not announced";
  EXPECT_NE(FindChild(children, ROLE_SYSTEM_STATICTEXT, texts.language).id, 0)
      << "no language name text";
  EXPECT_NE(FindChild(children, ROLE_SYSTEM_PUSHBUTTON, texts.install).id, 0)
      << "no install button";
  EXPECT_NE(FindChild(children, ROLE_SYSTEM_PUSHBUTTON, texts.options).id, 0)
      << "no options button";
  EXPECT_NE(FindChild(children, ROLE_SYSTEM_PUSHBUTTON, texts.close).id, 0)
      << "the close button is not named in the window's language";
  EXPECT_NE(FindChild(children, ROLE_SYSTEM_GRAPHIC, texts.globe).id, 0) << "the globe is nameless";

  // Default actions and access keys in the window's language too.
  const AccessibleChild install = FindChild(children, ROLE_SYSTEM_PUSHBUTTON, texts.install);
  EXPECT_EQ(install.action, texts.press) << "the install button's action";
  EXPECT_EQ(FirstOfRole(children, ROLE_SYSTEM_LINK).action, texts.jump) << "a link's action";
  std::vector<AccessibleChild> boxes;
  for (const AccessibleChild& child : children)
    if (child.role == ROLE_SYSTEM_CHECKBUTTON) boxes.push_back(child);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].action, texts.uncheck) << "the ticked licence box's action";
  const std::wstring shortcuts[4] = {
      install.shortcut, FindChild(children, ROLE_SYSTEM_PUSHBUTTON, texts.options).shortcut,
      boxes[0].shortcut, boxes[1].shortcut};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(shortcuts[i], texts.shortcuts[i]) << "access key " << i;
  EXPECT_EQ(FindChild(children, ROLE_SYSTEM_PUSHBUTTON, texts.close).shortcut, L"")
      << "a button without an access key is said to have one";
}

AccessibleChild LicenceBox(const ScreenReaderClient& reader) {
  // The first check box in reading order is the licence box.
  return FirstOfRole(reader.Children(), ROLE_SYSTEM_CHECKBUTTON);
}

AccessibleChild Named(const ScreenReaderClient& reader, LONG role, const wchar_t* name) {
  return FindChild(reader.Children(), role, name);
}

// The installer started and its main window read from here.
class ScreenReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(com_.result));
    session_ = Start();
    ASSERT_NE(session_.main, nullptr) << "no main window";
    ASSERT_EQ(reader_.Connect(session_.main), S_OK);
  }
  // A test that stopped early must not leave the installer holding the prefix.
  void TearDown() override {
    HANDLE process = session_.program.process.get();
    if (process && !test::WaitForExit(process, 0)) {
      TerminateProcess(process, 1);
      test::WaitForExit(process, 10000);
    }
  }

  test::ComApartment com_;
  Session session_;
  ScreenReaderClient reader_;
};

TEST_F(ScreenReaderTest, ReadsTheMainWindowInTwoLanguages) {
  Session& session = session_;
  ScreenReaderClient& reader = reader_;
  const std::vector<AccessibleChild> children = reader.Children();
  ASSERT_FALSE(children.empty()) << "the window has no readable children";

  ExpectNamedIn(children, kEnglish);
  const struct {
    const char* what;
    LONG role;
    const wchar_t* name;
    LONG must_have;
    LONG must_lack;
  } cases[] = {
      {"the install button has the focus at start", ROLE_SYSTEM_PUSHBUTTON, L"Install",
       STATE_SYSTEM_FOCUSED | STATE_SYSTEM_FOCUSABLE, STATE_SYSTEM_UNAVAILABLE},
      {"the close button is named and usable", ROLE_SYSTEM_PUSHBUTTON, L"Close",
       STATE_SYSTEM_FOCUSABLE, STATE_SYSTEM_UNAVAILABLE | STATE_SYSTEM_FOCUSED},
      {"the licence link", ROLE_SYSTEM_LINK, L"License Agreement",
       STATE_SYSTEM_LINKED | STATE_SYSTEM_FOCUSABLE, STATE_SYSTEM_INVISIBLE},
      {"the privacy link", ROLE_SYSTEM_LINK, L"Privacy Policy", STATE_SYSTEM_FOCUSABLE,
       STATE_SYSTEM_INVISIBLE},
      {"the licence box, named by its line and ticked", ROLE_SYSTEM_CHECKBUTTON,
       L"I accept and agree to License Agreement and Privacy Policy",
       STATE_SYSTEM_CHECKED | STATE_SYSTEM_FOCUSABLE, STATE_SYSTEM_UNAVAILABLE},
      {"the user-experience box", ROLE_SYSTEM_CHECKBUTTON,
       L"Join Norvale User Experience Improvement Program", STATE_SYSTEM_CHECKED,
       STATE_SYSTEM_INVISIBLE},
  };
  for (const auto& c : cases) {
    const AccessibleChild child = FindChild(children, c.role, c.name);
    ASSERT_NE(child.id, 0) << c.what << ": not found";
    EXPECT_EQ(child.state & c.must_have, c.must_have) << c.what;
    EXPECT_EQ(child.state & c.must_lack, 0) << c.what;
    // Where it is: inside the window, as a click there would find it.
    const RECT window = test::ClientRectOnScreen(session.main);
    RECT inside = {};
    EXPECT_TRUE(IntersectRect(&inside, &child.screen, &window) && EqualRect(&inside, &child.screen))
        << c.what << ": located outside the window";
  }
  const AccessibleChild progress = FirstOfRole(children, ROLE_SYSTEM_PROGRESSBAR);
  ASSERT_NE(progress.id, 0) << "no progress bar";
  EXPECT_NE(progress.state & STATE_SYSTEM_INVISIBLE, 0)
      << "the progress bar shows before installing";
  EXPECT_NE(FirstOfRole(children, ROLE_SYSTEM_GRAPHIC).id, 0) << "the globe is not there";
  // Each consent sentence is read once: as its box's name, not again as text.
  for (const wchar_t* sentence : {L"I accept and agree to License Agreement and Privacy Policy",
                                  L"Join Norvale User Experience Improvement Program"}) {
    int heard = 0;
    for (const AccessibleChild& child : children) heard += child.name == sentence ? 1 : 0;
    EXPECT_EQ(heard, 1) << "a consent sentence is not read exactly once";
  }

  // The focus moved by the reader (accSelect) is announced and read back.
  test::WinEventRecorder events(session.program.pid);
  ASSERT_TRUE(events.hooked());
  const AccessibleChild close = FindChild(children, ROLE_SYSTEM_PUSHBUTTON, L"Close");
  ASSERT_EQ(reader.Focus(close.id), S_OK);
  EXPECT_TRUE(events.WaitFor(EVENT_OBJECT_FOCUS, session.main, close.id, 5000))
      << "no focus event for the close button";
  EXPECT_NE(Named(reader, ROLE_SYSTEM_PUSHBUTTON, L"Close").state & STATE_SYSTEM_FOCUSED, 0);
  EXPECT_EQ(Named(reader, ROLE_SYSTEM_PUSHBUTTON, L"Install").state & STATE_SYSTEM_FOCUSED, 0);

  // Another language, chosen as a reader's user does: the language button's
  // default action opens the real menu, whose third item is Russian.
  // The options button says whether its panel is open; the panel is named
  // and its folder button says what its path is.
  const AccessibleChild options = FindChild(children, ROLE_SYSTEM_PUSHBUTTON, L"Options");
  ASSERT_NE(options.id, 0);
  EXPECT_NE(options.state & STATE_SYSTEM_COLLAPSED, 0) << "the folded panel is not told";
  ASSERT_EQ(reader.DoDefaultAction(options.id), S_OK);
  EXPECT_TRUE(events.WaitFor(EVENT_OBJECT_STATECHANGE, session.main, options.id, 5000))
      << "unfolding the panel was not told";
  EXPECT_NE(reader.State(options.id) & STATE_SYSTEM_EXPANDED, 0) << "the open panel is not told";
  HWND panel = nullptr;
  ASSERT_TRUE(WaitUntil(
      [&] {
        return (panel = test::VisibleWindowOf(session.program.pid, test::kOptionsClass)) != nullptr;
      },
      5000));
  {
    ScreenReaderClient panel_reader;
    ASSERT_EQ(panel_reader.Connect(panel), S_OK);
    EXPECT_EQ(panel_reader.Name(CHILDID_SELF), L"Options") << "the panel has no name";
    EXPECT_NE(FindChild(panel_reader.Children(), ROLE_SYSTEM_PUSHBUTTON,
                        L"Install Folder: " + DefaultInstallFolder())
                  .id,
              0)
        << "the folder button is not named by its label and path";
  }
  ASSERT_EQ(reader.DoDefaultAction(options.id), S_OK);
  EXPECT_TRUE(WaitUntil([&] { return (reader.State(options.id) & STATE_SYSTEM_COLLAPSED) != 0; },
                        5000))
      << "folding the panel was not told";

  const AccessibleChild language =
      FindChild(children, ROLE_SYSTEM_PUSHBUTTON, kEnglish.language_button);
  ASSERT_EQ(reader.DoDefaultAction(language.id), S_OK);
  ASSERT_TRUE(WaitUntil([] { return FindWindowW(L"#32768", nullptr) != nullptr; }, 5000))
      << "the language menu did not open";
  for (int i = 0; i < 3; ++i) test::PressKey(VK_DOWN);
  test::PressKey(VK_RETURN);
  EXPECT_TRUE(WaitUntil(
      [&] { return Named(reader, ROLE_SYSTEM_PUSHBUTTON, kRussian.install).id != 0; }, 10000))
      << "the names did not follow the language";
  ExpectNamedIn(reader.Children(), kRussian);
  EXPECT_TRUE(events.WaitFor(EVENT_OBJECT_NAMECHANGE, session.main,
                             Named(reader, ROLE_SYSTEM_PUSHBUTTON, kRussian.install).id, 5000))
      << "no name change event for the install button";
  EXPECT_EQ(Named(reader, ROLE_SYSTEM_PUSHBUTTON, kEnglish.install).id, 0)
      << "an English name stayed";
}

TEST_F(ScreenReaderTest, InstallByDefaultActionsAloneWithTheLicenceGateHolding) {
  Session& session = session_;
  ScreenReaderClient& reader = reader_;

  // Unticked by its default action: the box says so and the install button
  // becomes unavailable, and its default action then does nothing.
  const AccessibleChild licence = LicenceBox(reader);
  ASSERT_NE(licence.id, 0) << "no licence box";
  ASSERT_NE(licence.state & STATE_SYSTEM_CHECKED, 0);
  test::WinEventRecorder events(session.program.pid);
  ASSERT_TRUE(events.hooked());
  EXPECT_EQ(licence.action, L"Uncheck");
  ASSERT_EQ(reader.DoDefaultAction(licence.id), S_OK);
  EXPECT_TRUE(WaitUntil([&] { return (LicenceBox(reader).state & STATE_SYSTEM_CHECKED) == 0; },
                        5000))
      << "the licence box stayed ticked";
  EXPECT_EQ(LicenceBox(reader).action, L"Check");
  EXPECT_TRUE(events.WaitFor(EVENT_OBJECT_STATECHANGE, session.main, licence.id, 5000))
      << "no state change event for the licence box";
  const AccessibleChild gated = Named(reader, ROLE_SYSTEM_PUSHBUTTON, L"Install");
  ASSERT_NE(gated.id, 0);
  EXPECT_NE(gated.state & STATE_SYSTEM_UNAVAILABLE, 0) << "install usable without the licence";
  EXPECT_TRUE(FAILED(reader.DoDefaultAction(gated.id))) << "install accepted without the licence";
  Sleep(500);
  EXPECT_EQ(test::ClientHeight(session.main), 434) << "install ran without the licence";

  // Ticked again, then installed through the install button's default action.
  ASSERT_EQ(reader.DoDefaultAction(licence.id), S_OK);
  ASSERT_TRUE(WaitUntil([&] { return (LicenceBox(reader).state & STATE_SYSTEM_CHECKED) != 0; },
                        5000));
  const LONG bar = FirstOfRole(reader.Children(), ROLE_SYSTEM_PROGRESSBAR).id;
  const LONG status = FindChild(reader.Children(), ROLE_SYSTEM_STATICTEXT, L"Installing...").id;
  ASSERT_NE(status, 0) << "no status line waiting for the install";
  ASSERT_EQ(reader.DoDefaultAction(Named(reader, ROLE_SYSTEM_PUSHBUTTON, L"Install").id), S_OK);
  // The pressed button goes away: the focus follows the install to the bar,
  // which says what is being installed.
  EXPECT_TRUE(events.WaitFor(EVENT_OBJECT_FOCUS, session.main, bar, 10000))
      << "the focus did not follow the install to the progress bar";
  EXPECT_EQ(reader.Name(bar), L"Installing Norvale Vanta Security");
  EXPECT_NE(reader.State(bar) & STATE_SYSTEM_FOCUSED, 0) << "the bar is not read as focused";
  // While it runs the bar is read with its value.
  EXPECT_TRUE(WaitUntil(
      [&] {
        const AccessibleChild bar = FirstOfRole(reader.Children(), ROLE_SYSTEM_PROGRESSBAR);
        return bar.id != 0 && !(bar.state & STATE_SYSTEM_INVISIBLE) && !bar.value.empty() &&
               bar.value.back() == L'%';
      },
      60000))
      << "no progress bar value while installing";
  EXPECT_TRUE(events.WaitFor(EVENT_OBJECT_VALUECHANGE, session.main,
                             FirstOfRole(reader.Children(), ROLE_SYSTEM_PROGRESSBAR).id, 60000))
      << "no value change event for the progress bar";
  // The end is told: the focus moves to the final status line.
  EXPECT_TRUE(events.WaitFor(EVENT_OBJECT_FOCUS, session.main, status, kInstallLimitMs))
      << "the end of the install was not told to a reader";
  auto code = test::WaitForExit(session.program.process.get(), kInstallLimitMs);
  ASSERT_TRUE(code.has_value()) << "the installer did not end";
  EXPECT_EQ(*code, static_cast<DWORD>(kResultOk));
  EXPECT_TRUE(IsDirectory(DefaultInstallFolder()));
}

// The product is slow to get ready (its readiness name is taken by another
// kind of object, so it never appears): the window waits for it after the
// install, and meanwhile a reader still reads the final text at once.
TEST_F(ScreenReaderTest, TheWindowAnswersWhileTheProductGetsReady) {
  Session& session = session_;
  ScreenReaderClient& reader = reader_;
  UniqueHandle squatter(
      CreateEventW(nullptr, TRUE, FALSE, L"Global\\0FB40CC1-AFF9-441d-8D9B-9F285AD8F637__"));
  ASSERT_TRUE(squatter.valid());
  test::WinEventRecorder events(session.program.pid);
  ASSERT_TRUE(events.hooked());
  const LONG status = FindChild(reader.Children(), ROLE_SYSTEM_STATICTEXT, L"Installing...").id;
  ASSERT_NE(status, 0);
  ASSERT_EQ(reader.DoDefaultAction(Named(reader, ROLE_SYSTEM_PUSHBUTTON, L"Install").id), S_OK);
  ASSERT_TRUE(events.WaitFor(EVENT_OBJECT_FOCUS, session.main, status, kInstallLimitMs))
      << "the end of the install was not told to a reader";
  // Read until the window goes, each answer timed.
  DWORD slowest = 0;
  int read = 0;
  while (IsWindowVisible(session.main)) {
    const DWORD asked = GetTickCount();
    if (reader.Name(status) == L"Installation complete") ++read;
    slowest = std::max(slowest, GetTickCount() - asked);
    Sleep(100);
  }
  EXPECT_GT(read, 5) << "the final text was not read while the window waited";
  EXPECT_LT(slowest, 1000u) << "the window did not answer while the product got ready";
  auto code = test::WaitForExit(session.program.process.get(), kInstallLimitMs);
  ASSERT_TRUE(code.has_value()) << "the installer did not end";
  EXPECT_EQ(*code, static_cast<DWORD>(kResultOk));
}

}  // namespace
}  // namespace norvale
