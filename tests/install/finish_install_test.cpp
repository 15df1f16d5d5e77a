// The finish step with the signed stand-in product: the protection proxy's
// "Install", the restart question, and when the main program is started.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>

#include "common/run_flags.h"
#include "common/wstr.h"
#include "config/installer_config.h"
#include "install/finish_install.h"
#include "install/install_file.h"
#include "install/reboot.h"
#include "productlib/trusted_files.h"
#include "standin_record.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"

namespace norvale {
namespace {

// Each row resets this count and compares it with the number of times the prompt should have been
// shown, which is 0 or 1.
int g_asked = 0;
// This is what the prompt returns. Each row sets it before calling FinishInstall, so no real
// dialog ever waits for a user.
int g_answer = kRestartLater;
// SetRestartPrompt installs this as the prompt. It ignores the owner window, counts the call and
// returns the row's answer.
int Answer(HWND) {
  ++g_asked;
  return g_answer;
}

// Each launch of the main program leaves one recorded "run" call, so the count of those calls is
// the number of starts so far.
size_t MainProgramStarts() {
  return standin::ReadCallsOf(L"VIRiziRozo.exe", L"run").size();
}

// The main program records its start a moment after it was launched.
size_t WaitForStarts(size_t expected) {
  // The loop polls up to 50 times at 100 ms, about five seconds, and stops as soon as the expected
  // count is reached.
  for (int i = 0; i < 50 && MainProgramStarts() < expected; ++i) Sleep(100);
  // When no start is expected, the loop above ends at once because 0 < 0 is false. The extra 1.5 s
  // gives a late, unwanted start time to be counted.
  Sleep(expected == 0 ? 1500 : 0);  // a start that should not happen has time to show
  return MainProgramStarts();
}

class FinishInstallTest : public ::testing::Test {
 protected:
  // Runs once for the whole suite. It copies the three binaries into a temporary product folder,
  // with the proxy library placed under safemon, then points the product folder and the install
  // folder at that copy.
  static void SetUpTestSuite() {
    folder_ = new test::TempFolder(L"Vanta Security");
    const std::wstring root = folder_->path();
    CreateDirectoryW((root + L"\\safemon").c_str(), nullptr);
    // An ASSERT inside this void function returns from it on failure, so the folder setup and the
    // config lines below would then not run.
    for (const auto& [from, to] : {std::pair{L"VIRiziRozo.exe", L"VIRiziRozo.exe"},
                                   std::pair{L"SomProxy.dll", L"safemon\\SomProxy.dll"},
                                   std::pair{L"Devavirozir.dll", L"Devavirozir.dll"}})
      ASSERT_TRUE(CopyFileW(test::BinFile(from).c_str(), JoinPath(root, to).c_str(), FALSE));
    SetProductFolder(root);
    ASSERT_TRUE(EnsureBaseLibrary());
    Config().install_folder = root;
  }
  // Deletes the folder object made in SetUpTestSuite and clears the pointer, so nothing uses it
  // afterwards.
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  // Each test starts with the counting prompt installed, an asked count of zero, no recorded calls
  // and no restart pending on exit.
  void SetUp() override {
    SetRestartPrompt(&Answer);
    g_asked = 0;
    standin::ClearCalls();
    ProcessRunFlags().reboot_on_exit = false;
  }
  // Takes the counting prompt out again, so it does not outlive this fixture.
  void TearDown() override { SetRestartPrompt(nullptr); }

  // The fixture owns this object through a raw pointer; it is shared by every test of the suite.
  static test::TempFolder* folder_;
};
test::TempFolder* FinishInstallTest::folder_ = nullptr;

TEST_F(FinishInstallTest, RestartQuestionAndProductStart) {
  // In each row, silent and show go into the config, need_reboot and main_pending go into the
  // reboot flags, and the last three fields are the expected prompt count, restart request and
  // program start.
  struct {
    const char* why;
    bool silent, show, need_reboot, main_pending;
    int answer;
    int asked;
    bool restart, started;
  } cases[] = {
      {"nothing waits: the product starts", false, true, false, false, kRestartLater, 0, false, true},
      {"restart now: no start", false, true, true, false, kRestartNow, 1, true, false},
      {"restart later: the product starts", false, true, true, false, kRestartLater, 1, false, true},
      {"later, but the main program waits for the restart", false, true, true, true, kRestartLater,
       1, false, false},
      {"silent: never asked, not started without show", true, false, true, false, kRestartNow, 0,
       false, false},
      {"silent with show: never asked, started", true, true, true, false, kRestartNow, 0, false,
       true},
  };
  InstallerConfig& config = Config();
  RebootFlags& flags = ProcessRebootFlags();
  // All rows share one process and one product folder, so each row first clears the recorded
  // calls, the count and the restart flag left by the row before it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    standin::ClearCalls();
    g_asked = 0;
    g_answer = c.answer;
    ProcessRunFlags().reboot_on_exit = false;
    config.silent = c.silent;
    config.show = c.show;
    flags.need_reboot = c.need_reboot;
    flags.main_program_pending = c.main_pending;
    // Passes its own ReadinessWait instead of the default one. The next test shows the default
    // waits about ten seconds when the product is not ready.
    FinishInstall(nullptr, ReadinessWait{1, 10});
    EXPECT_EQ(g_asked, c.asked);
    EXPECT_EQ(ProcessRunFlags().reboot_on_exit.load(), c.restart);
    // The proxy's Install is called exactly once in every row, whatever the restart answer is.
    EXPECT_EQ(standin::ReadCallsOf(L"SomProxy.dll", L"Install").size(), 1u);
    size_t starts = WaitForStarts(c.started ? 1 : 0);
    EXPECT_EQ(starts, c.started ? 1u : 0u);
    // The first recorded call is only read when a start happened, so index 0 exists.
    if (c.started && starts == 1) {
      EXPECT_NE(standin::ReadCallsOf(L"VIRiziRozo.exe", L"run")[0].find(L"/install"),
                std::wstring::npos);
    }
  }
  // These are process-wide flags; clearing them keeps later tests from inheriting a pending
  // reboot.
  flags.need_reboot = false;
  flags.main_program_pending = false;
}

// Without the product's readiness the start waits about ten seconds; a window
// given to the step is hidden at the end.
TEST_F(FinishInstallTest, WithoutReadinessTheProductStartsAfterAboutTenSeconds) {
  Config().silent = false;
  Config().show = true;
  // If the product were already ready, FinishInstall would not wait and the timing checks below
  // would mean nothing.
  ASSERT_FALSE(ProductReady());
  HWND window = CreateWindowExW(0, L"STATIC", L"main", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10,
                                nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  DWORD start = GetTickCount();
  FinishInstall(window);
  DWORD elapsed = GetTickCount() - start;
  // The accepted range of 9.5 s to 14 s allows for the tick count's resolution and for the launch
  // time around the ten-second wait.
  EXPECT_GE(elapsed, 9500u);
  EXPECT_LT(elapsed, 14000u);
  EXPECT_EQ(WaitForStarts(1), 1u);
  EXPECT_FALSE(IsWindowVisible(window));
  DestroyWindow(window);

  // Once the product is ready the start does not wait.
  HANDLE ready = CreateMutexW(nullptr, FALSE, L"Global\\0FB40CC1-AFF9-441d-8D9B-9F285AD8F637__");
  ASSERT_NE(ready, nullptr);
  EXPECT_TRUE(ProductReady());
  start = GetTickCount();
  FinishInstall(nullptr);
  EXPECT_LT(GetTickCount() - start, 2000u);
  CloseHandle(ready);
}

}  // namespace
}  // namespace norvale

namespace norvale {
namespace {

// The restart request reaches Wine's session end: every window is asked
// whether the session may end. This one refuses, so the prefix lives on.
std::atomic<int> g_end_session_queries{0};
// Counts each end-session query and returns FALSE to refuse it. Every other message goes to the
// default handling.
LRESULT CALLBACK RefusingWindow(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_QUERYENDSESSION) {
    ++g_end_session_queries;
    return FALSE;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

TEST(RebootSystemTest, EnablesTheShutdownPrivilegeAndAsksForARestart) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = &RefusingWindow;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"RebootSystemTestWindow";
  ASSERT_NE(RegisterClassW(&wc), 0);
  HWND window = CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                nullptr, wc.hInstance, nullptr);
  ASSERT_NE(window, nullptr);

  EXPECT_TRUE(RebootSystem());
  DWORD start = GetTickCount();
  // Pumps messages for up to 20 s until the query arrives. Each wait lasts at most 100 ms or until
  // input comes.
  while (g_end_session_queries.load() == 0 && GetTickCount() - start < 20000) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
  }
  EXPECT_GE(g_end_session_queries.load(), 1);

  // The privilege is now enabled in this process's token.
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  LUID shutdown = {};
  ASSERT_TRUE(LookupPrivilegeValueW(nullptr, L"SeShutdownPrivilege", &shutdown));
  // With one privilege in the set, PrivilegeCheck reports through held whether that privilege is
  // enabled in the token.
  PRIVILEGE_SET set = {};
  set.PrivilegeCount = 1;
  set.Privilege[0].Luid = shutdown;
  BOOL held = FALSE;
  ASSERT_TRUE(PrivilegeCheck(token, &set, &held));
  EXPECT_TRUE(held);
  CloseHandle(token);
  DestroyWindow(window);
}

}  // namespace
}  // namespace norvale
