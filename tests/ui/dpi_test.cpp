// Installer.exe on a screen at 150 % (the prefix's LogPixels is 144): the
// window is the 96-DPI design at 1.5 times, drawn from the skin's 150 % set
// without blur, and every click target is where a person sees it. A change of
// DPI (sent to the real window, as Wine never sends one) re-lays it out.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "common/reg_key.h"
#include "common/result_codes.h"
#include "common/wstr.h"
#include "support/test_paths.h"
#include "ui/main_window_points.h"
#include "ui/window_driver.h"

namespace norvale {
namespace {

using test::kShadowClass;
using test::kOptionsClass;
using test::kMainClass;
using test::ClickClient;
using test::ClientPixel;
using test::WaitUntil;

constexpr DWORD kWindowLimitMs = 90000;
constexpr DWORD kInstallLimitMs = 240000;
constexpr UINT kDpiChanged = 0x02E0;  // WM_DPICHANGED

constexpr COLORREF kFrame = RGB(0xC4, 0xCC, 0xD4);
constexpr COLORREF kFooter = RGB(0xF4, 0xF6, 0xF8);
constexpr COLORREF kAccent = RGB(0x15, 0x65, 0xC0);
constexpr COLORREF kDisabled = RGB(0xC9, 0xCE, 0xD4);

// A 96-DPI point of the main window's layout at `dpi`.
int At(int value, int dpi) { return MulDiv(value, dpi, 96); }
POINT At(POINT p, int dpi) { return {At(p.x, dpi), At(p.y, dpi)}; }

// Client points of the design (552 by 434), as main_window_test reads them.
constexpr POINT kInstallButton = {276, 328};
constexpr POINT kInstallFaceLeft = {190, 328};  // on the face, clear of its text
constexpr POINT kOptionsArrow = {531, 415};
constexpr POINT kCloseButton = {531, 21};
constexpr int kLicenceRowY = 36 + 328 + 8;

struct Session {
  test::StartedProgram program;
  HWND main = nullptr;
};

// The window once its first frame is whole: its shadow shows after the
// first paint.
Session Start() {
  test::WindowSession shown = test::StartShown(test::BinFile(L"Installer.exe"), kMainClass,
                                               kShadowClass, kWindowLimitMs);
  return {std::move(shown.program), shown.main};
}

SIZE ClientSize(HWND window) {
  RECT client = {};
  GetClientRect(window, &client);
  return {client.right, client.bottom};
}

// The licence box: the first thing on its row, from the left, that is not
// the footer; -1 when there is none.
int LicenceBoxX(HWND main, int dpi) {
  const int y = At(kLicenceRowY, dpi);
  for (int x = At(12, dpi); x < At(276, dpi); ++x) {
    if (ClientPixel(main, x, y) != kFooter) return x + At(8, dpi);
  }
  return -1;
}

// WM_DPICHANGED as Windows sends it: the new DPI and, in the receiving
// process's memory, the rectangle it suggests.
bool SendDpiChange(const Session& session, int dpi, const RECT& suggested) {
  HANDLE process = session.program.process.get();
  void* remote = VirtualAllocEx(process, nullptr, sizeof(RECT), MEM_COMMIT, PAGE_READWRITE);
  if (!remote) return false;
  bool sent = WriteProcessMemory(process, remote, &suggested, sizeof(suggested), nullptr) &&
              SendMessageTimeoutW(session.main, kDpiChanged, MAKEWPARAM(dpi, dpi),
                                  reinterpret_cast<LPARAM>(remote), SMTO_ABORTIFHUNG, 10000,
                                  nullptr) != 0;
  VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  return sent;
}

// The window's frame line at `dpi`: line() pixels of the frame colour along
// the left, top and bottom edges, and right beside them the colour the band
// has in the middle of the window, not a blend of the two.
void ExpectCrispFrame(HWND main, int dpi) {
  const int line = At(1, dpi);
  const SIZE size = ClientSize(main);
  for (int y : {At(200, dpi), At(300, dpi), At(420, dpi)}) {
    SCOPED_TRACE(y);
    for (int x = 0; x < line; ++x) EXPECT_EQ(ClientPixel(main, x, y), kFrame) << x;
    EXPECT_EQ(ClientPixel(main, line, y), ClientPixel(main, size.cx / 2 - At(200, dpi), y));
  }
  for (int y = 0; y < line; ++y) {
    EXPECT_EQ(ClientPixel(main, size.cx / 2, y), kFrame) << "top " << y;
    EXPECT_EQ(ClientPixel(main, At(20, dpi), size.cy - 1 - y), kFrame) << "bottom " << y;
  }
  EXPECT_EQ(ClientPixel(main, At(20, dpi), size.cy - 1 - line), kFooter) << "above the bottom line";
}

// When a click did not end the run: whether the window is still there and
// answering, what holds its pointer and what lies under the clicked point
// (once the drop shadow, which took the click).
std::string WhyNoClose(HWND main, POINT client) {
  if (!IsWindow(main) || !IsWindowVisible(main)) return "the window is gone; the end hangs";
  DWORD_PTR answer = 0;
  const bool answers =
      SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &answer) != 0;
  GUITHREADINFO info = {sizeof(info)};
  GetGUIThreadInfo(GetWindowThreadProcessId(main, nullptr), &info);
  auto class_of = [](HWND window) {
    wchar_t name[64] = L"-";
    if (window) GetClassNameW(window, name, 64);
    return WideToUtf8(name);
  };
  ClientToScreen(main, &client);
  return FormatA("the window is still there (%s), capture %s, move loop %d, under the point %s",
                 answers ? "answering" : "not answering", class_of(info.hwndCapture).c_str(),
                 (info.flags & GUI_INMOVESIZE) != 0, class_of(WindowFromPoint(client)).c_str());
}

TEST(Dpi150Window, SizeFrameAndClickTargetsFollowTheScale) {
  Session session = Start();
  ASSERT_NE(session.main, nullptr) << "no main window";

  // 552 x 434 at 150 %, the shadow 30 pixels around it.
  const RECT frame = test::WindowFrame(session.main);
  EXPECT_EQ(frame.right - frame.left, 828);
  EXPECT_EQ(frame.bottom - frame.top, 651);
  auto shadows = test::WindowsOf(session.program.pid, kShadowClass);
  ASSERT_EQ(shadows.size(), 1u);
  const RECT shadow = test::WindowFrame(shadows[0]);
  EXPECT_EQ(shadow.left, frame.left - 30);
  EXPECT_EQ(shadow.bottom, frame.bottom + 30);

  ExpectCrispFrame(session.main, 144);

  // The licence box where the row shows it: unticked, the install button
  // greys out and a click on it installs nothing.
  const POINT face = At(kInstallFaceLeft, 144);
  EXPECT_EQ(ClientPixel(session.main, face.x, face.y), kAccent);
  const int box_x = LicenceBoxX(session.main, 144);
  ASSERT_GT(box_x, 0) << "no licence box on its row";
  ClickClient(session.main, box_x, At(kLicenceRowY, 144));
  EXPECT_TRUE(WaitUntil([&] { return ClientPixel(session.main, face.x, face.y) == kDisabled; },
                        10000))
      << "the licence box did not take the click";
  // The click that ticks the box again comes after the one on the greyed
  // button in the window's queue: once the button shows its colour again,
  // the click on it has been handled, however late, and started nothing.
  const POINT install = At(kInstallButton, 144);
  ClickClient(session.main, install.x, install.y);
  ClickClient(session.main, box_x, At(kLicenceRowY, 144));
  EXPECT_TRUE(WaitUntil([&] { return ClientPixel(session.main, face.x, face.y) == kAccent; },
                        10000))
      << "the licence box did not take the second click";
  EXPECT_EQ(ClientSize(session.main).cy, 651) << "installing without the licence accepted";

  // The options arrow unfolds the panel under the window, as wide as it.
  const POINT arrow = At(kOptionsArrow, 144);
  ClickClient(session.main, arrow.x, arrow.y);
  HWND options = nullptr;
  ASSERT_TRUE(WaitUntil(
      [&] { return (options = test::VisibleWindowOf(session.program.pid, kOptionsClass)); },
      5000))
      << "the options panel did not unfold";
  const RECT panel = test::WindowFrame(options);
  EXPECT_EQ(panel.top, frame.bottom);
  EXPECT_EQ(panel.right - panel.left, 828);
  EXPECT_EQ(panel.bottom - panel.top, 147);

  // The close button ends the run with nothing installed (the end waits for
  // the worker's extraction, which a busy machine slows down).
  const POINT close = At(kCloseButton, 144);
  ClickClient(session.main, close.x, close.y);
  const auto code = test::WaitForExit(session.program.process.get(), 60000);
  if (!code.has_value()) std::printf("close: %s\n", WhyNoClose(session.main, close).c_str());
  ASSERT_TRUE(code.has_value()) << "the close button did not end the installer";
  EXPECT_EQ(*code, static_cast<DWORD>(kResultOk));
}

TEST(Dpi150Install, TheInstallButtonInstalls) {
  Session session = Start();
  ASSERT_NE(session.main, nullptr) << "no main window";
  const POINT install = At(kInstallButton, 144);
  ClickClient(session.main, install.x, install.y);
  EXPECT_TRUE(WaitUntil([&] { return ClientSize(session.main).cy == At(366, 144); }, 10000))
      << "the window did not change to its progress view";
  auto code = test::WaitForExit(session.program.process.get(), kInstallLimitMs);
  ASSERT_TRUE(code.has_value()) << "the installer did not end";
  EXPECT_EQ(*code, static_cast<DWORD>(kResultOk));
  EXPECT_NE(GetFileAttributesW(L"C:\\Program Files (x86)\\Norvale\\Vanta Security\\config.ini"),
            INVALID_FILE_ATTRIBUTES);
}

// A refusal's message box at 150 %: at least the scaled minimum size, its
// frame two crisp pixels of the 150 % set, and its button where it shows.
TEST(Dpi150Message, TheBoxScalesAndItsButtonAnswers) {
  const wchar_t kConflict[] =
      L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Pelmora Antivirus";
  RegKey conflict;
  ASSERT_EQ(conflict.Create(HKEY_LOCAL_MACHINE, kConflict, KEY_WRITE), ERROR_SUCCESS);
  // A product counts as installed when its uninstaller exists.
  ASSERT_EQ(conflict.WriteString(L"UninstallString", L"\"" + test::OwnExe() + L"\""),
            ERROR_SUCCESS);
  conflict.Close();
  test::StartedProgram program = test::StartProgram(test::BinFile(L"Installer.exe"), L"");
  ASSERT_TRUE(program.process);
  HWND box = nullptr;
  ASSERT_TRUE(WaitUntil(
      [&] { return (box = test::VisibleWindowOf(program.pid, L"#32770")) != nullptr; },
      kWindowLimitMs))
      << "no message box";
  // Read once the box has painted its frame.
  WaitUntil([&] { return ClientPixel(box, 0, ClientSize(box).cy / 2) == kFrame; }, 5000);
  const SIZE client = ClientSize(box);
  EXPECT_GE(client.cx, 780);
  EXPECT_GE(client.cy, 300);
  for (int x = 0; x < 2; ++x) EXPECT_EQ(ClientPixel(box, x, client.cy / 2), kFrame) << x;
  EXPECT_EQ(ClientPixel(box, 2, client.cy / 2), RGB(255, 255, 255));
  // The one button: 207 by 45, 30 from the bottom right corner.
  ClickClient(box, client.cx - 30 - 207 / 2, client.cy - 30 - 45 / 2);
  auto code = test::WaitForExit(program.process.get(), 60000);
  EXPECT_EQ(code, std::optional<DWORD>(kResultOk)) << "the button did not answer the box";
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, kConflict);
}

// Moved to a 100 % screen and back: the window takes the suggested place at
// its own size for the new DPI, draws that DPI's set and lays out its
// elements there (the licence box is found and works at each).
TEST(Dpi150Change, WindowFollowsAChangeOfDpi) {
  Session session = Start();
  ASSERT_NE(session.main, nullptr) << "no main window";
  const RECT start = test::WindowFrame(session.main);
  for (int dpi : {96, 144}) {
    SCOPED_TRACE(dpi);
    const RECT suggested = {start.left + 10, start.top + 20, start.left + 10 + At(552, dpi),
                            start.top + 20 + At(434, dpi)};
    ASSERT_TRUE(SendDpiChange(session, dpi, suggested));
    // The change is handled when the message returns; read once the screen
    // shows the frame at its new place.
    WaitUntil(
        [&] {
          const RECT now = test::WindowFrame(session.main);
          return now.left == suggested.left && now.top == suggested.top &&
                 ClientPixel(session.main, 0, At(434, dpi) / 2) == kFrame;
        },
        5000);
    const RECT frame = test::WindowFrame(session.main);
    EXPECT_EQ(frame.left, suggested.left);
    EXPECT_EQ(frame.top, suggested.top);
    EXPECT_EQ(frame.right - frame.left, At(552, dpi));
    EXPECT_EQ(frame.bottom - frame.top, At(434, dpi));
    const RECT shadow = test::WindowFrame(test::WindowsOf(session.program.pid, kShadowClass)[0]);
    EXPECT_EQ(shadow.left, frame.left - At(20, dpi));
    ExpectCrispFrame(session.main, dpi);
    const POINT face = At(kInstallFaceLeft, dpi);
    EXPECT_EQ(ClientPixel(session.main, face.x, face.y), kAccent);
    const int box_x = LicenceBoxX(session.main, dpi);
    ASSERT_GT(box_x, 0) << "no licence box on its row";
    ClickClient(session.main, box_x, At(kLicenceRowY, dpi));
    EXPECT_TRUE(WaitUntil(
        [&] { return ClientPixel(session.main, face.x, face.y) == kDisabled; }, 10000));
    ClickClient(session.main, box_x, At(kLicenceRowY, dpi));
    EXPECT_TRUE(WaitUntil(
        [&] { return ClientPixel(session.main, face.x, face.y) == kAccent; }, 10000));
  }
  const POINT close = At(kCloseButton, 144);
  ClickClient(session.main, close.x, close.y);
  EXPECT_TRUE(test::WaitForExit(session.program.process.get(), 60000).has_value());
}

}  // namespace
}  // namespace norvale
