// Installer.exe started without options, driven on a real display as a person
// would: clicks and keys as input events, outcomes read from the screen, the
// windows, the registry and the disk.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/folders.h"
#include "common/reg_key.h"
#include "common/result_codes.h"
#include "common/wstr.h"
#include "install/procedure/installer_variant.h"
#include "install/procedure/reference_tree.h"
#include "support/run_program.h"
#include "support/test_paths.h"
#include "ui/main_window_points.h"
#include "ui/window_driver.h"

namespace norvale {
namespace {

using test::kShadowClass;
using test::kOptionsClass;
using test::kMainClass;
using test::ClickClient;
using test::StartedProgram;
using test::ClientHeight;
using test::kLicenceRowY;
using test::LicenceBoxX;
using test::WaitUntil;

constexpr DWORD kWindowLimitMs = 90000;
constexpr DWORD kInstallLimitMs = 240000;
const wchar_t kAppPaths[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\VIRiziRozo.exe";

// Client points of the main window's elements, from its layout.
constexpr POINT kInstallButton = {276, 328};
constexpr POINT kInstallFace = {190, 328};  // on the button's face, clear of its text
constexpr COLORREF kAccent = RGB(0x15, 0x65, 0xC0);
constexpr COLORREF kGreyedFace = RGB(0xC9, 0xCE, 0xD4);
constexpr POINT kOptionsArrow = {531, 415};
constexpr POINT kCloseButton = {531, 21};
constexpr POINT kLanguageButton = {489, 21};
constexpr int kExperienceRowY = kLicenceRowY + 17 + 5;
constexpr int kProgressRowY = 272;           // through the progress bar while installing
// The background's frame colour, which runs along the window's bottom edge.
constexpr COLORREF kFrameColour = RGB(0xC4, 0xCC, 0xD4);
// Where the installing view's caption shows, and the globe would be.
constexpr RECT kCaptionArea = {140, 296, 412, 364};
constexpr RECT kGlobeArea = {392, 8, 426, 36};

std::wstring Installer() { return test::BinFile(L"Installer.exe"); }

struct Session {
  StartedProgram program;
  HWND main = nullptr;
};

// The window once its first frame is whole (its shadow shows after the first
// paint), before the screen is read.
Session StartShown(const std::wstring& program) {
  test::WindowSession shown = test::StartShown(program, kMainClass, kShadowClass, kWindowLimitMs);
  return {std::move(shown.program), shown.main};
}

Session StartInteractive() { return StartShown(Installer()); }

std::optional<DWORD> ExperienceConsent() {
  RegKey experience;
  if (experience.Open(HKEY_LOCAL_MACHINE, L"SOFTWARE\\NorvaleVantaSecurity\\Experience",
                      KEY_QUERY_VALUE) != ERROR_SUCCESS)
    return std::nullopt;
  return experience.ReadDword(L"UserExperience");
}

HWND VisibleOptions(const Session& session) {
  return test::VisibleWindowOf(session.program.pid, kOptionsClass);
}

// A message box the installer shows (dialog class).
HWND VisibleBox(DWORD pid) { return test::VisibleWindowOf(pid, L"#32770"); }

void ExpectInstalledAsArchived(const std::wstring& install) {
  static const test::Reference reference = test::ExtractReference(Installer());
  ASSERT_FALSE(reference.files.empty());
  int differing = 0;
  for (const std::wstring& rel : reference.files) {
    if (test::SameBytes(JoinPath(reference.folder, rel), JoinPath(install, rel))) continue;
    ADD_FAILURE() << "not installed as archived: " << WideToUtf8(rel);
    if (++differing > 10) break;
  }
}

std::wstring IniValue(const std::wstring& file, const wchar_t* section, const wchar_t* key) {
  wchar_t value[256] = {};
  GetPrivateProfileStringW(section, key, L"<missing>", value, 256, file.c_str());
  return value;
}

// Counts the value changes a screen reader hears of on each element of a
// window of another process (out of context: queued to this thread and
// delivered while it waits).
class ValueChangeCounter {
 public:
  ValueChangeCounter(DWORD pid, HWND window) {
    window_ = window;
    counts_ = &counts_by_child_;
    hook_ = SetWinEventHook(EVENT_OBJECT_VALUECHANGE, EVENT_OBJECT_VALUECHANGE, nullptr, &OnEvent,
                            pid, 0, WINEVENT_OUTOFCONTEXT);
  }
  ValueChangeCounter(const ValueChangeCounter&) = delete;
  ValueChangeCounter& operator=(const ValueChangeCounter&) = delete;
  ~ValueChangeCounter() {
    if (hook_) UnhookWinEvent(hook_);
    counts_ = nullptr;
  }
  bool hooked() const { return hook_ != nullptr; }
  // Delivers what came in while waiting up to `limit_ms` for `process` to
  // end; false once it has ended.
  bool DeliverUntilEnded(HANDLE process, DWORD limit_ms) {
    const DWORD woke = MsgWaitForMultipleObjects(1, &process, FALSE, limit_ms, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    return woke != WAIT_OBJECT_0 && WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  }
  // The most changes one element of the window told.
  int most() const {
    int most = 0;
    for (const auto& [child, count] : counts_by_child_) most = std::max(most, count);
    return most;
  }

 private:
  static void CALLBACK OnEvent(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG child, DWORD,
                               DWORD) {
    if (counts_ && window == window_ && object == OBJID_CLIENT && child != CHILDID_SELF)
      ++(*counts_)[child];
  }
  // The hook's callback carries no context; one counter per test at a time.
  static inline HWND window_ = nullptr;
  static inline std::map<LONG, int>* counts_ = nullptr;
  HWINEVENTHOOK hook_ = nullptr;
  std::map<LONG, int> counts_by_child_;
};

TEST(MainWindowTest, LicenceGatesTheInstallAndAClickInstallsAsTheSilentPathDoes) {
  Session session = StartInteractive();
  ASSERT_NE(session.main, nullptr) << "no main window";

  // 552 x 434, centred in the work area, a shadow 20 pixels around it.
  const RECT frame = test::WindowFrame(session.main);
  EXPECT_EQ(frame.right - frame.left, 552);
  EXPECT_EQ(frame.bottom - frame.top, 434);
  RECT work = {};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_NEAR((frame.left + frame.right) / 2, (work.left + work.right) / 2, 1);
  EXPECT_NEAR((frame.top + frame.bottom) / 2, (work.top + work.bottom) / 2, 1);
  auto shadows = test::WindowsOf(session.program.pid, kShadowClass);
  ASSERT_EQ(shadows.size(), 1u);
  RECT shadow = test::WindowFrame(shadows[0]);
  EXPECT_TRUE(IsWindowVisible(shadows[0]));
  EXPECT_EQ(shadow.left, frame.left - 20);
  EXPECT_EQ(shadow.bottom, frame.bottom + 20);

  // Without the licence accepted the install button does nothing. The click
  // that ticks the box again comes after the one on the button in the
  // window's queue: once the button shows its colour again, the click on it
  // has been handled, however late, and started nothing.
  const int box_x = LicenceBoxX(session.main);
  ASSERT_GT(box_x, 0) << "no licence box on its row";
  auto face = [&] { return test::ClientPixel(session.main, kInstallFace.x, kInstallFace.y); };
  EXPECT_EQ(face(), kAccent);
  ClickClient(session.main, box_x, kLicenceRowY);
  EXPECT_TRUE(WaitUntil([&] { return face() == kGreyedFace; }, 10000))
      << "the licence box did not take the click";
  ClickClient(session.main, kInstallButton.x, kInstallButton.y);
  ClickClient(session.main, box_x, kLicenceRowY);
  EXPECT_TRUE(WaitUntil([&] { return face() == kAccent; }, 10000))
      << "the licence box did not take the second click";
  EXPECT_EQ(ClientHeight(session.main), 434) << "installing without the licence accepted";

  // Accepted, the click installs: the window shrinks to its progress view.
  // Every step of the bar is told to screen readers as a value change: heard
  // from here, they say whether it moved whatever this machine's speed,
  // where a look at the screen now and then can miss every step between
  // empty and nearly full.
  ValueChangeCounter value_changes(session.program.pid, session.main);
  ASSERT_TRUE(value_changes.hooked());
  ClickClient(session.main, kInstallButton.x, kInstallButton.y);
  EXPECT_TRUE(WaitUntil([&] { return ClientHeight(session.main) == 366; }, 10000))
      << "the window did not change to its progress view";
  // Repainted whole at its new size: the frame runs along the bottom edge
  // and the white above the footer holds no strip of the old footer (the
  // screen given a moment to show the new size's first paint).
  WaitUntil(
      [&] {
        return test::ClientPixel(session.main, 276, 365) == kFrameColour &&
               test::ClientPixel(session.main, 40, 285) == RGB(255, 255, 255);
      },
      10000);
  EXPECT_EQ(test::ClientPixel(session.main, 276, 365), kFrameColour) << "bottom edge";
  EXPECT_EQ(test::ClientPixel(session.main, 40, 285), RGB(255, 255, 255)) << "above the footer";
  std::vector<COLORREF> installing = test::ClientPixels(session.main, kCaptionArea);

  // The bar fills from the left: its filled width only grows on the way, and
  // when it is full the caption says so before the window goes. The
  // new height comes before the progress view's first paint: the track's
  // colour is read once the window has painted what is pending and the
  // screen shows the same twice running.
  RedrawWindow(session.main, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  COLORREF track = CLR_INVALID;
  WaitUntil(
      [&] {
        const COLORREF before = track;
        track = test::ClientPixel(session.main, 550, kProgressRowY);
        return track == before;
      },
      2000);
  std::vector<int> widths;
  bool finished_shown = false;
  while (value_changes.DeliverUntilEnded(session.program.process.get(), 50) &&
         IsWindowVisible(session.main)) {
    int filled = 0;
    while (filled < 552 && test::ClientPixel(session.main, filled, kProgressRowY) != track)
      filled += 4;
    if (filled < 552 && (widths.empty() || widths.back() != filled)) widths.push_back(filled);
    // The caption as it was while the bar ran, against the one under the full bar.
    const std::vector<COLORREF> caption = test::ClientPixels(session.main, kCaptionArea);
    if (filled < 552) {
      installing = caption;
    } else if (IsWindowVisible(session.main) && caption != installing) {
      finished_shown = true;
    }
  }
  value_changes.DeliverUntilEnded(session.program.process.get(), 0);
  // At least two places between empty and full: the install reports the
  // copy and each of its later steps.
  std::printf("the bar told %d value changes; %zu widths were seen on the screen\n",
              value_changes.most(), widths.size());
  EXPECT_GE(value_changes.most(), 3) << "the progress never moved";
  EXPECT_TRUE(std::is_sorted(widths.begin(), widths.end())) << "the progress went back";
  EXPECT_TRUE(finished_shown) << "the full bar still said the install was running";

  auto code = test::WaitForExit(session.program.process.get(), kInstallLimitMs);
  ASSERT_TRUE(code.has_value()) << "the installer did not end";
  EXPECT_EQ(*code, static_cast<DWORD>(kResultOk));
  const std::wstring install = DefaultInstallFolder();
  ExpectInstalledAsArchived(install);
  EXPECT_EQ(IniValue(install + L"\\config.ini", L"UI", L"language"), L"en");
  EXPECT_EQ(ExperienceConsent(), std::optional<DWORD>(1));
  RegKey app_paths;
  EXPECT_EQ(app_paths.Open(HKEY_LOCAL_MACHINE, kAppPaths, KEY_QUERY_VALUE), ERROR_SUCCESS)
      << "the product was not registered";
}

TEST(MainWindowTest, SecondStartBringsTheFirstWindowForwardAndTheCloseButtonEndsWithNothing) {
  Session first = StartInteractive();
  ASSERT_NE(first.main, nullptr);

  // Someone else's window in front, then the installer started again.
  HWND other = CreateWindowExW(0, L"STATIC", L"in front", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100,
                               nullptr, nullptr, nullptr, nullptr);
  SetForegroundWindow(other);
  // The window in front answers its messages while the second start runs, as
  // any real foreground window does.
  test::RunOptions pumping;
  pumping.limit_ms = 60000;
  pumping.pump_messages = true;
  auto second = test::RunInstaller(L"", pumping);
  EXPECT_EQ(second, std::optional<DWORD>(kResultAlreadyRunning));
  EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == first.main; }, 10000))
      << "the first installer's window was not brought to the front";
  DestroyWindow(other);

  // The options arrow unfolds the panel right under the window, as wide as it.
  ClickClient(first.main, kOptionsArrow.x, kOptionsArrow.y);
  HWND options = nullptr;
  EXPECT_TRUE(WaitUntil([&] { return (options = VisibleOptions(first)) != nullptr; }, 5000))
      << "the options panel did not unfold";
  if (options) {
    RECT frame = test::WindowFrame(first.main), panel = test::WindowFrame(options);
    EXPECT_EQ(panel.left, frame.left);
    EXPECT_EQ(panel.top, frame.bottom);
    EXPECT_EQ(panel.right - panel.left, 552);
    EXPECT_EQ(panel.bottom - panel.top, 98);
    // It moves with the window, and the shadow wraps both.
    SetWindowPos(first.main, nullptr, frame.left - 100, frame.top - 50, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(WaitUntil(
        [&] {
          RECT moved = test::WindowFrame(options);
          return moved.left == frame.left - 100 && moved.top == frame.bottom - 50;
        },
        10000))
        << "the options panel did not follow the window";
    auto shadows = test::WindowsOf(first.program.pid, kShadowClass);
    if (!shadows.empty()) {
      RECT shadow = test::WindowFrame(shadows[0]);
      EXPECT_EQ(shadow.bottom, test::WindowFrame(options).bottom + 20);
    }
    ClickClient(first.main, kOptionsArrow.x, kOptionsArrow.y);
    EXPECT_TRUE(WaitUntil([&] { return VisibleOptions(first) == nullptr; }, 10000));
  }

  ClickClient(first.main, kCloseButton.x, kCloseButton.y);
  auto code = test::WaitForExit(first.program.process.get(), 60000);
  EXPECT_EQ(code, std::optional<DWORD>(kResultOk));
  EXPECT_FALSE(IsDirectory(DefaultInstallFolder())) << "closing installed something";
}

TEST(MainWindowTest, LanguageMenuSwitchesTheLanguageTheProductIsInstalledIn) {
  Session session = StartInteractive();
  ASSERT_NE(session.main, nullptr);
  // What the language name and the licence line look like, sampled.
  auto snapshot = [&](const RECT& area) {
    std::wstring pixels;
    for (int y = area.top; y < area.bottom; y += 2)
      for (int x = area.left; x < area.right; x += 2)
        pixels += static_cast<wchar_t>(test::ClientPixel(session.main, x, y) & 0xFFFF);
    return pixels;
  };
  const RECT name_area = {300, 8, 470, 34};
  const RECT licence_area = {60, kLicenceRowY - 8, 520, kLicenceRowY + 8};
  const std::wstring english_licence = snapshot(licence_area);
  const COLORREF row_background = test::ClientPixel(session.main, 4, kLicenceRowY);
  std::vector<std::wstring> names = {snapshot(name_area)};

  // The user leaves the experience programme; no language change joins again.
  EXPECT_EQ(ExperienceConsent(), std::optional<DWORD>(1)) << "the ticked box on show";
  const int box_x = LicenceBoxX(session.main);
  ASSERT_GT(box_x, 0);
  ClickClient(session.main, box_x, kExperienceRowY);
  EXPECT_TRUE(WaitUntil([] { return ExperienceConsent() == std::optional<DWORD>(0); }, 10000))
      << "unticking the box did not withdraw the consent";

  // Each configured language in menu order (en, zh-TW, ru, tr, es, pt, vi,
  // zh-CN) names itself and words the licence line its own way; the last
  // pick is Russian, which the product is then installed in.
  const int picks[] = {1, 3, 4, 5, 6, 7, 2};
  for (int item : picks) {
    SCOPED_TRACE(item);
    const std::wstring before = names.back();
    ClickClient(session.main, kLanguageButton.x, kLanguageButton.y);
    ASSERT_NE(test::WaitForVisibleWindow(session.program, L"#32768", 5000), nullptr)
        << "no language menu";
    test::PressKeys(VK_DOWN, item + 1);
    test::PressKey(VK_RETURN);
    EXPECT_TRUE(WaitUntil([&] { return snapshot(name_area) != before; }, 5000))
        << "the language name did not change";
    names.push_back(snapshot(name_area));
    EXPECT_NE(snapshot(licence_area), english_licence) << "the licence line stayed English";
    // The whole line fits: nothing reaches either edge of the window.
    EXPECT_EQ(test::ClientPixel(session.main, 4, kLicenceRowY), row_background);
    EXPECT_EQ(test::ClientPixel(session.main, 547, kLicenceRowY), row_background);
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::unique(names.begin(), names.end()), names.end())
      << "two languages showed the same name";
  EXPECT_EQ(ExperienceConsent(), std::optional<DWORD>(0))
      << "a language change undid the user's opt-out";

  ClickClient(session.main, kInstallButton.x, kInstallButton.y);
  auto code = test::WaitForExit(session.program.process.get(), kInstallLimitMs);
  ASSERT_EQ(code, std::optional<DWORD>(kResultOk));
  EXPECT_EQ(IniValue(DefaultInstallFolder() + L"\\config.ini", L"UI", L"language"), L"ru");
}

TEST(MainWindowTest, UpdateModeOffersNoChoicesAndUpdatesInPlace) {
  ASSERT_EQ(test::RunInstaller(L"/s:\"C:\\Apps\\\"", kInstallLimitMs),
            std::optional<DWORD>(kResultOk));
  RegKey app_paths;
  ASSERT_EQ(app_paths.Create(HKEY_LOCAL_MACHINE, kAppPaths, KEY_WRITE), ERROR_SUCCESS);
  ASSERT_EQ(app_paths.WriteString(L"Path", L"C:\\Apps\\Vanta Security"), ERROR_SUCCESS);
  app_paths.Close();
  const std::wstring marker = L"C:\\Apps\\Vanta Security\\config.ini";
  ASSERT_TRUE(DeleteFileW(marker.c_str()));

  Session session = StartInteractive();
  ASSERT_NE(session.main, nullptr);
  // The options button is not there to click.
  ClickClient(session.main, kOptionsArrow.x, kOptionsArrow.y);
  Sleep(1000);
  EXPECT_EQ(VisibleOptions(session), nullptr) << "update mode offered the options panel";

  ClickClient(session.main, kInstallButton.x, kInstallButton.y);
  auto code = test::WaitForExit(session.program.process.get(), kInstallLimitMs);
  ASSERT_EQ(code, std::optional<DWORD>(kResultOk));
  EXPECT_TRUE(IsFile(marker)) << "the update did not go to the installed folder";
  EXPECT_FALSE(IsDirectory(DefaultInstallFolder())) << "the update made a second copy";
}

TEST(MainWindowTest, ConflictingProductIsRefusedInABoxBeforeTheWindowShows) {
  RegKey conflict;
  ASSERT_EQ(conflict.Create(HKEY_LOCAL_MACHINE,
                            L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                            L"Pelmora Antivirus",
                            KEY_WRITE),
            ERROR_SUCCESS);
  // A product counts as installed when its uninstaller exists.
  ASSERT_EQ(conflict.WriteString(L"UninstallString", L"\"" + test::OwnExe() + L"\""),
            ERROR_SUCCESS);
  conflict.Close();
  StartedProgram program = test::StartProgram(Installer(), L"");
  ASSERT_TRUE(program.process);
  HWND box = nullptr;
  EXPECT_TRUE(WaitUntil([&] { return (box = VisibleBox(program.pid)) != nullptr; },
                        kWindowLimitMs))
      << "no message box";
  for (HWND main : test::WindowsOf(program.pid, kMainClass))
    EXPECT_FALSE(IsWindowVisible(main)) << "the window showed over a refusal";
  if (box) PostMessageW(box, WM_CLOSE, 0, 0);
  auto code = test::WaitForExit(program.process.get(), 60000);
  EXPECT_EQ(code, std::optional<DWORD>(kResultOk));
  EXPECT_FALSE(IsDirectory(DefaultInstallFolder()));
  RegDeleteKeyW(HKEY_LOCAL_MACHINE,
                L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Pelmora Antivirus");
}

TEST(MainWindowTest, ForcedLanguageHasNoMenuAndInstallsInThatLanguage) {
  // The same installer with its configuration forcing Spanish.
  const std::wstring forced = test::TempPath() + L"ForcedInstaller.exe";
  ASSERT_TRUE(test::MakeForcedLanguageVariant(Installer(), forced, L"es"));

  Session session = StartShown(forced);
  ASSERT_TRUE(session.program.process);
  ASSERT_NE(session.main, nullptr);
  // Without the language name beside it the globe would name nothing: the
  // band there is as plain as anywhere else on its rows.
  for (int y = kGlobeArea.top; y < kGlobeArea.bottom; ++y) {
    const COLORREF band = test::ClientPixel(session.main, 300, y);
    for (int x = kGlobeArea.left; x < kGlobeArea.right; ++x)
      ASSERT_EQ(test::ClientPixel(session.main, x, y), band) << "a mark at " << x << "," << y;
  }
  ClickClient(session.main, kLanguageButton.x, kLanguageButton.y);
  EXPECT_EQ(test::WaitForVisibleWindow(session.program, L"#32768", 2000), nullptr)
      << "a forced language offered the language menu";

  ClickClient(session.main, kInstallButton.x, kInstallButton.y);
  auto code = test::WaitForExit(session.program.process.get(), kInstallLimitMs);
  ASSERT_EQ(code, std::optional<DWORD>(kResultOk));
  EXPECT_EQ(IniValue(DefaultInstallFolder() + L"\\config.ini", L"UI", L"language"), L"es");
}

}  // namespace
}  // namespace norvale
