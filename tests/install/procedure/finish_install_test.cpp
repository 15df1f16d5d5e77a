// The finish step with the signed stand-in product: the protection proxy's
// "Install", the restart question answered in the real skinned box, and when
// the main program is started.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "common/run_flags.h"
#include "common/wstr.h"
#include "config/installer_config.h"
#include "install/files/install_file.h"
#include "install/files/reboot.h"
#include "install/procedure/finish_install.h"
#include "productlib/trusted_files.h"
#include "som/gdiplus_runtime.h"
#include "standin_record.h"
#include "support/box_answerer.h"
#include "support/message_box_reader.h"
#include "support/program_end.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"
#include "ui/message_box.h"
#include "ui/window_install_host.h"

namespace norvale {
namespace {

// How the person at the screen answers the restart question.
enum class Answer { kNotAsked, kLater, kNow, kClose };

// Answers every box with `answer` and keeps what the last one showed.
class RestartAnswerer {
 public:
  explicit RestartAnswerer(Answer answer)
      : answerer_([this, answer](HWND box) {
          shown = test::ReadMessageBox(box);
          owner = GetWindow(box, GW_OWNER);
          if (answer == Answer::kLater) test::ClickMessageBoxButton(box, 0);
          else if (answer == Answer::kNow) test::ClickMessageBoxButton(box, 1);
          else test::CloseBox(box);
        }) {}
  int asked() const { return answerer_.answered(); }

  std::optional<test::ShownMessageBox> shown;
  HWND owner = nullptr;

 private:
  test::BoxAnswerer answerer_;
};

size_t MainProgramStarts() {
  return standin::ReadCallsOf(L"VIRiziRozo.exe", L"run").size();
}

// The step starts the main program and does not wait for it; the stand-in
// records its start and ends at once, so its record is whole once it is gone.
size_t StartsOnceEnded() {
  EXPECT_TRUE(test::WaitForProgramsToEnd(L"VIRiziRozo.exe", 10000));
  return MainProgramStarts();
}

class FinishInstallTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new test::TempFolder(L"Vanta Security");
    const std::wstring root = folder_->path();
    CreateDirectoryW((root + L"\\safemon").c_str(), nullptr);
    for (const auto& [from, to] : {std::pair{L"VIRiziRozo.exe", L"VIRiziRozo.exe"},
                                   std::pair{L"SomProxy.dll", L"safemon\\SomProxy.dll"},
                                   std::pair{L"Devavirozir.dll", L"Devavirozir.dll"}})
      ASSERT_TRUE(CopyFileW(test::BinFile(from).c_str(), JoinPath(root, to).c_str(), FALSE));
    SetProductFolder(root);
    ASSERT_TRUE(EnsureBaseLibrary());
    Config().install_folder = root;
    Config().texts = {{L"title", L"Norvale Vanta Security"},
                      {L"IDOK", L"OK"},
                      {L"IDCANCEL", L"Cancel"},
                      {L"ID_RESTART_LATER", L"Restart later"},
                      {L"ID_RESTART_NOW", L"Restart now"},
                      {L"NEED_REBOOT", L"You must restart your system to complete the installation."},
                      {L"poplogo", L"10105"}};
    ASSERT_TRUE(StartGdiPlus());
  }
  static void TearDownTestSuite() {
    StopGdiPlus();
    delete folder_;
    folder_ = nullptr;
  }
  void SetUp() override {
    standin::ClearCalls();
    SetDefaultMessageBoxTexts();
    ProcessRunFlags().reboot_on_exit = false;
  }
  void TearDown() override {
    ProcessRebootFlags().need_reboot = false;
    ProcessRebootFlags().main_program_pending = false;
  }

  static test::TempFolder* folder_;
};
test::TempFolder* FinishInstallTest::folder_ = nullptr;

// With a main window, the question belongs to it, and the window is hidden
// at the end unless the machine restarts now.
TEST_F(FinishInstallTest, RestartQuestionAndProductStart) {
  struct {
    const char* why;
    bool silent, show, need_reboot, main_pending, main_window;
    Answer answer;
    bool restart, started;
  } cases[] = {
      {"nothing waits: the product starts", false, true, false, false, false, Answer::kNotAsked,
       false, true},
      {"restart now: no start", false, true, true, false, false, Answer::kNow, true, false},
      {"closing the question is restart now", false, true, true, false, false, Answer::kClose,
       true, false},
      {"restart later: the product starts", false, true, true, false, false, Answer::kLater, false,
       true},
      {"later, but the main program waits for the restart", false, true, true, true, false,
       Answer::kLater, false, false},
      {"silent: never asked, not started without show", true, false, true, false, false,
       Answer::kNotAsked, false, false},
      {"silent with show: never asked, started", true, true, true, false, false,
       Answer::kNotAsked, false, true},
      {"main window, later: its question, then hidden", false, false, true, false, true,
       Answer::kLater, false, false},
      {"main window, restart now: it stays", false, false, true, false, true, Answer::kNow, true,
       false},
  };
  InstallerConfig& config = Config();
  RebootFlags& flags = ProcessRebootFlags();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    standin::ClearCalls();
    ProcessRunFlags().reboot_on_exit = false;
    config.silent = c.silent;
    config.show = c.show;
    flags.need_reboot = c.need_reboot;
    flags.main_program_pending = c.main_pending;
    HWND window = nullptr;
    if (c.main_window) {
      window = CreateWindowExW(0, L"STATIC", L"main", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200,
                               nullptr, nullptr, nullptr, nullptr);
      ASSERT_NE(window, nullptr);
    }
    RestartAnswerer person(c.answer);
    CWindowInstallHost host;
    FinishInstall(window, host, ReadinessWait{1, 10});
    EXPECT_EQ(person.asked(), c.answer == Answer::kNotAsked ? 0 : 1);
    if (c.answer != Answer::kNotAsked && person.shown) {
      EXPECT_EQ(person.owner, window);
      EXPECT_EQ(person.shown->title, L"Norvale Vanta Security");
      EXPECT_EQ(person.shown->lines, std::vector<std::wstring>{config.GetText(L"NEED_REBOOT")});
      EXPECT_EQ(person.shown->captions,
                (std::vector<std::wstring>{L"Restart later", L"Restart now"}));
      EXPECT_EQ(person.shown->ids, (std::vector<UINT>{IDOK, IDCANCEL}));
    }
    if (window != nullptr) {
      EXPECT_EQ(IsWindowVisible(window) != FALSE, c.restart);
      DestroyWindow(window);
    }
    // Boxes after the question read OK and Cancel again.
    EXPECT_EQ(MessageBoxCaption(kCaptionOk), L"OK");
    EXPECT_EQ(MessageBoxCaption(kCaptionCancel), L"Cancel");
    EXPECT_EQ(ProcessRunFlags().reboot_on_exit.load(), c.restart);
    EXPECT_EQ(standin::ReadCallsOf(L"SomProxy.dll", L"Install").size(), 1u);
    size_t starts = StartsOnceEnded();
    EXPECT_EQ(starts, c.started ? 1u : 0u);
    if (c.started && starts == 1) {
      EXPECT_NE(standin::ReadCallsOf(L"VIRiziRozo.exe", L"run")[0].find(L"/install"),
                std::wstring::npos);
    }
  }
}

// Without the product's readiness the start waits about ten seconds; a window
// given to the step is hidden at the end.
TEST_F(FinishInstallTest, WithoutReadinessTheProductStartsAfterAboutTenSeconds) {
  Config().silent = false;
  Config().show = true;
  ASSERT_FALSE(ProductReady());
  HWND window = CreateWindowExW(0, L"STATIC", L"main", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10,
                                nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  DWORD start = GetTickCount();
  CWindowInstallHost host;
  FinishInstall(window, host);
  DWORD elapsed = GetTickCount() - start;
  EXPECT_GE(elapsed, 9500u);
  EXPECT_LT(elapsed, 14000u);
  EXPECT_EQ(StartsOnceEnded(), 1u);
  EXPECT_FALSE(IsWindowVisible(window));
  DestroyWindow(window);

  // Once the product is ready the start does not wait.
  HANDLE ready = CreateMutexW(nullptr, FALSE, L"Global\\0FB40CC1-AFF9-441d-8D9B-9F285AD8F637__");
  ASSERT_NE(ready, nullptr);
  EXPECT_TRUE(ProductReady());
  start = GetTickCount();
  FinishInstall(nullptr, host);
  EXPECT_LT(GetTickCount() - start, 2000u);
  EXPECT_EQ(StartsOnceEnded(), 2u);
  CloseHandle(ready);
}

}  // namespace
}  // namespace norvale

namespace norvale {
namespace {

// The restart request reaches Wine's session end: every window is asked
// whether the session may end. This one refuses, so the prefix lives on.
std::atomic<int> g_end_session_queries{0};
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
