// Installer.exe started with Windows' text size set (100 and 225 %), read from
// this other process as a screen reader reads it: its texts are larger, the
// window and the options panel grow to hold them, and every element's
// location lies inside its window without overlapping another.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleacc.h>

#include <string>
#include <vector>

#include "common/reg_key.h"
#include "install/procedure/installer_variant.h"
#include "support/test_paths.h"
#include "ui/main_window_points.h"
#include "ui/screen_reader_client.h"
#include "ui/window_driver.h"

namespace norvale {
namespace {

using test::AccessibleChild;
using test::ScreenReaderClient;
using test::WaitUntil;

constexpr DWORD kWindowLimitMs = 90000;
const wchar_t kAccessibilityKey[] = L"Software\\Microsoft\\Accessibility";
const wchar_t kAppDefaults[] = L"Software\\Wine\\AppDefaults\\";

std::string Show(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" +
         std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
}

std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += c < 128 ? static_cast<char>(c) : '?';
  return out;
}

bool Shown(const AccessibleChild& child) {
  return (child.state & STATE_SYSTEM_INVISIBLE) == 0 && child.screen.right > child.screen.left &&
         child.screen.bottom > child.screen.top;
}

// Every shown child inside the window's frame; the elements (links aside,
// which lie in their sentences) apart from each other. The child list itself.
std::vector<AccessibleChild> ExpectInsideAndApart(HWND window, const std::string& where) {
  ScreenReaderClient reader;
  EXPECT_EQ(reader.Connect(window), S_OK) << where;
  const std::vector<AccessibleChild> children = reader.Children();
  EXPECT_GE(children.size(), 3u) << where;
  const RECT frame = test::WindowFrame(window);
  std::vector<const AccessibleChild*> elements;
  for (const AccessibleChild& child : children) {
    if (!Shown(child)) continue;
    const RECT& r = child.screen;
    EXPECT_TRUE(r.left >= frame.left && r.top >= frame.top && r.right <= frame.right &&
                r.bottom <= frame.bottom)
        << where << ": \"" << Narrow(child.name) << "\" at " << Show(r) << " leaves the window "
        << Show(frame);
    if (child.role != ROLE_SYSTEM_LINK) elements.push_back(&child);
  }
  for (size_t i = 0; i < elements.size(); ++i) {
    for (size_t j = i + 1; j < elements.size(); ++j) {
      RECT overlap;
      EXPECT_FALSE(IntersectRect(&overlap, &elements[i]->screen, &elements[j]->screen))
          << where << ": \"" << Narrow(elements[i]->name) << "\" " << Show(elements[i]->screen)
          << " overlaps \"" << Narrow(elements[j]->name) << "\" " << Show(elements[j]->screen);
    }
  }
  return children;
}

struct Measured {
  int client_height = 0;
  int link_height = 0;    // the first link's line
  int panel_height = 0;   // the options panel, unfolded
  int changed_client_height = 0;  // after the setting changed while it ran
  int changed_link_height = 0;
};

int FirstLinkHeight(const std::vector<AccessibleChild>& children) {
  const AccessibleChild link = test::FirstOfRole(children, ROLE_SYSTEM_LINK);
  return link.screen.bottom - link.screen.top;
}

class TextSizeWindow : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(com_.result)); }
  void TearDown() override {
    RegKey key;
    if (key.Open(HKEY_CURRENT_USER, kAccessibilityKey, KEY_SET_VALUE) == ERROR_SUCCESS)
      key.DeleteValue(L"TextScaleFactor");
    for (const std::wstring& name : names_)
      RegDeleteTreeW(HKEY_CURRENT_USER, (kAppDefaults + name).c_str());
  }

  // Runs `program` (its file name reporting Windows 10) with the text size
  // at `percent`, checks its windows and closes it.
  // With `changed_percent`, the setting is then changed to it while the
  // window is open, as the system announces it, and the windows read again.
  Measured Run(const std::wstring& program, int percent, const std::string& where,
               int changed_percent = 0) {
    Measured measured;
    const std::wstring name = program.substr(program.find_last_of(L"\\/") + 1);
    names_.push_back(name);
    RegKey version;
    EXPECT_EQ(version.Create(HKEY_CURRENT_USER, kAppDefaults + name, KEY_SET_VALUE), ERROR_SUCCESS);
    version.WriteString(L"Version", L"win10");
    RegKey scale;
    EXPECT_EQ(scale.Create(HKEY_CURRENT_USER, kAccessibilityKey, KEY_SET_VALUE), ERROR_SUCCESS);
    scale.WriteDword(L"TextScaleFactor", static_cast<DWORD>(percent));

    test::WindowSession session =
        test::StartShown(program, test::kMainClass, test::kShadowClass, kWindowLimitMs);
    EXPECT_NE(session.main, nullptr) << where << ": no main window";
    if (!session.main) return measured;
    measured.client_height = test::ClientHeight(session.main);
    const std::vector<AccessibleChild> children = ExpectInsideAndApart(session.main, where);
    measured.link_height = FirstLinkHeight(children);

    // The options panel unfolded by its button's default action.
    ScreenReaderClient reader;
    EXPECT_EQ(reader.Connect(session.main), S_OK);
    for (const AccessibleChild& child : children) {
      if (child.role == ROLE_SYSTEM_PUSHBUTTON && (child.state & STATE_SYSTEM_COLLAPSED))
        reader.DoDefaultAction(child.id);
    }
    HWND panel = nullptr;
    EXPECT_TRUE(WaitUntil(
        [&] {
          panel = test::VisibleWindowOf(session.program.pid, test::kOptionsClass);
          return panel != nullptr;
        },
        10000))
        << where << ": the options panel did not unfold";
    if (panel) {
      measured.panel_height = test::ClientHeight(panel);
      ExpectInsideAndApart(panel, where + " options panel");
    }
    if (changed_percent != 0) {
      scale.WriteDword(L"TextScaleFactor", static_cast<DWORD>(changed_percent));
      DWORD_PTR answer = 0;
      SendMessageTimeoutW(session.main, WM_SETTINGCHANGE, 0, 0, SMTO_ABORTIFHUNG, 10000, &answer);
      const std::string changed = where + ", then " + std::to_string(changed_percent) + " %";
      EXPECT_TRUE(WaitUntil(
          [&] { return test::ClientHeight(session.main) != measured.client_height; }, 10000))
          << changed << ": the window kept its size";
      measured.changed_client_height = test::ClientHeight(session.main);
      measured.changed_link_height = FirstLinkHeight(ExpectInsideAndApart(session.main, changed));
      if (panel) ExpectInsideAndApart(panel, changed + " options panel");
    }
    PostMessageW(session.main, WM_CLOSE, 0, 0);
    if (!test::WaitForExit(session.program.process.get(), 30000)) {
      TerminateProcess(session.program.process.get(), 1);
      test::WaitForExit(session.program.process.get(), 10000);
      ADD_FAILURE() << where << ": the installer did not end when closed";
    }
    return measured;
  }

  test::ComApartment com_;
  std::vector<std::wstring> names_;
};

TEST_F(TextSizeWindow, LargerTextsGrowTheWindowsAndStayInside) {
  // Russian, whose texts grow the window most at larger sizes, forced.
  const std::wstring installer = test::BinFile(L"Installer.exe");
  const std::wstring russian = test::TempPath() + L"RussianInstaller.exe";
  ASSERT_TRUE(test::MakeForcedLanguageVariant(installer, russian, L"ru"));

  const Measured english100 = Run(installer, 100, "English at 100 %", 225);
  const Measured english225 = Run(installer, 225, "English at 225 %");
  const Measured russian225 = Run(russian, 225, "Russian at 225 %");
  // Larger texts, and the windows taller for them.
  EXPECT_GE(english225.link_height * 100, english100.link_height * 180);
  EXPECT_GE(russian225.link_height * 100, english100.link_height * 180);
  EXPECT_GT(english225.client_height, english100.client_height);
  EXPECT_GT(russian225.client_height, english100.client_height);
  EXPECT_GT(russian225.panel_height, english100.panel_height);
  // Changed while it ran: as large as started with it.
  EXPECT_EQ(english100.changed_client_height, english225.client_height);
  EXPECT_EQ(english100.changed_link_height, english225.link_height);
}

}  // namespace
}  // namespace norvale
