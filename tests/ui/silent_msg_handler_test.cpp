// The silent path's message window on a real display: its tray icon, the
// refusal of the session's end while an upgrade runs (told by Wine's own
// end-of-session tool), its balloons and its end.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/os_facts.h"
#include "common/reg_key.h"
#include "config/installer_config.h"
#include "config/installer_exe.h"
#include "install/procedure/install_proc.h"
#include "support/box_answerer.h"
#include "support/message_box_reader.h"
#include "support/run_program.h"
#include "support/session_probe.h"
#include "ui/silent_msg_handler.h"
#include "ui/upgrade_prompt.h"

namespace norvale {
namespace {

bool TrayIconExists(HWND window) { return test::TrayIconExists(window, kTrayIconId); }
using test::EndSession;

// The install's completion, then the loop's end right behind it, for cases
// that do not look at the seconds the window lingers for its last balloon.
void EndAfterCompletion(HWND window) {
  PostMessageW(window, kSilentInstallDone, 0, 0);
  PostMessageW(window, WM_QUIT, 0, 0);
}

class SilentMsgHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    installer_ = OpenInstallerExe();
    ASSERT_TRUE(installer_.valid());
    ASSERT_TRUE(Config().Load(installer_.get()));
    ASSERT_TRUE(Config().SelectLanguage(L"en"));
  }
  void SetUpgrade(bool update_mode, bool silent) {
    Config().previous_installation = update_mode;
    Config().silent = silent;
  }
  UniqueModule installer_;
};

TEST_F(SilentMsgHandlerTest, SilentUpgradeShowsTheIconRefusesTheSessionEndAndCleansUp) {
  SetUpgrade(true, true);
  auto handler = std::make_unique<CSilentMsgHanlder>();
  ASSERT_TRUE(handler->Create());
  HWND window = handler->window();
  EXPECT_EQ(handler->tray_record().szTip, FitText(Config().GetText(L"ID_UPDATE_PROMPT"), 128));
  EXPECT_EQ(std::wstring(handler->tray_record().szInfoTitle), Config().GetText(L"title"));

  struct Seen {
    BOOL icon_during = FALSE;
    std::optional<DWORD> refused;
    LRESULT logoff_answer = -1;
    LRESULT answer_after = -1;
  } seen;
  std::thread probe([&] {
    Sleep(300);  // the loop has started and the icon is in the tray
    seen.icon_during = TrayIconExists(window);
    seen.refused = EndSession();
    SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_BLOCK, 5000,
                        reinterpret_cast<PDWORD_PTR>(&seen.logoff_answer));
    Sleep(300);  // the notices posted by the refusals are shown
    PostMessageW(window, kSilentInstallDone, 0, 0);
    Sleep(300);
    SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, 0, SMTO_BLOCK, 5000,
                        reinterpret_cast<PDWORD_PTR>(&seen.answer_after));
  });
  DWORD start = GetTickCount();
  EXPECT_TRUE(handler->Run());
  DWORD ran = GetTickCount() - start;
  probe.join();

  EXPECT_EQ(seen.icon_during, TRUE);
  ASSERT_TRUE(seen.refused.has_value());
  EXPECT_EQ(*seen.refused, 1u) << "wineboot --end-session was not refused";
  EXPECT_EQ(seen.logoff_answer, FALSE);
  EXPECT_EQ(seen.answer_after, TRUE) << "the session end is still refused after the upgrade";
  // One balloon per refusal, the log-off one with its own text, and the
  // upgrade-over balloon last; the loop lingered for it.
  const std::vector<std::wstring>& balloons = handler->balloons_shown();
  ASSERT_EQ(balloons.size(), 3u);
  EXPECT_EQ(balloons[1], Config().GetText(L"ID_UPDATE_PROMPT_LOGOFF"));
  EXPECT_EQ(balloons[2], Config().GetText(L"ID_UPDATE_PROMPT_DONE"));
  EXPECT_FALSE(handler->shutdown_blocked());
  EXPECT_GE(ran, 5000u);
  EXPECT_TRUE(TrayIconExists(window)) << "the icon stays until the window goes";
  handler.reset();
  EXPECT_FALSE(TrayIconExists(window));
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(SilentMsgHandlerTest, OutsideAnUpgradeThereIsNoIconAndTheSessionMayEnd) {
  struct Case {
    bool update_mode, silent;
  };
  for (const Case& c : {Case{false, true}, Case{true, false}}) {
    SCOPED_TRACE(testing::Message() << "update " << c.update_mode << " silent " << c.silent);
    SetUpgrade(c.update_mode, c.silent);
    CSilentMsgHanlder handler;
    ASSERT_TRUE(handler.Create());
    HWND window = handler.window();
    BOOL icon = TRUE;
    std::optional<DWORD> ended;
    std::thread probe([&] {
      Sleep(300);
      icon = TrayIconExists(window);
      LRESULT answer = 0;
      SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, 0, SMTO_BLOCK, 5000,
                          reinterpret_cast<PDWORD_PTR>(&answer));
      ended = answer;
      EndAfterCompletion(window);
    });
    EXPECT_TRUE(handler.Run());
    probe.join();
    EXPECT_EQ(icon, FALSE);
    EXPECT_EQ(ended, std::optional<DWORD>(TRUE));
    EXPECT_TRUE(handler.balloons_shown().empty());
  }
}

// Before Vista no reason shows beside a refused session end: one box tells
// the user, however often the session end is tried while it is open.
TEST_F(SilentMsgHandlerTest, OnXpARefusalIsToldInOneMessageBox) {
  OsFacts xp = ReadSystemOsFacts();
  xp.major = 5;
  xp.minor = 1;
  OverrideOsFacts(&xp);
  SetUpgrade(true, true);
  // The install chose a language other than the one selected now: the box
  // speaks the install's.
  Config().language = L"tr";
  auto handler = std::make_unique<CSilentMsgHanlder>();
  ASSERT_TRUE(handler->Create());
  HWND window = handler->window();
  LRESULT answers[2] = {-1, -1};
  std::vector<test::ShownMessageBox> shown;
  bool second_box_while_open = false;
  test::BoxAnswerer answerer([&](HWND box) {
    std::optional<test::ShownMessageBox> seen = test::ReadMessageBox(box);
    if (seen) shown.push_back(*seen);
    // The second refusal comes while this box is open: no second box.
    LRESULT answer = -1;
    SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_BLOCK, 5000,
                        reinterpret_cast<PDWORD_PTR>(&answer));
    answers[1] = answer;
    Sleep(500);
    HWND other = test::FindShownDialog();
    second_box_while_open = other != nullptr && other != box;
    test::ClickMessageBoxButton(box, 0);
  });
  std::thread probe([&] {
    Sleep(300);
    SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_BLOCK, 5000,
                        reinterpret_cast<PDWORD_PTR>(&answers[0]));
    for (int i = 0; i < 100 && answerer.answered() == 0; ++i) Sleep(100);
    Sleep(1000);  // the box is gone; nothing else is shown meanwhile
    EndAfterCompletion(window);
  });
  EXPECT_TRUE(handler->Run());
  probe.join();
  const int boxes = answerer.answered();
  OverrideOsFacts(nullptr);
  EXPECT_EQ(answers[0], FALSE);
  EXPECT_EQ(answers[1], FALSE);
  EXPECT_EQ(boxes, 1);
  EXPECT_FALSE(second_box_while_open);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].lines, std::vector<std::wstring>{Config().GetText(L"ID_UPDATE_PROMPT_LOGOFF")});
  EXPECT_EQ(shown[0].captions, std::vector<std::wstring>{Config().GetText(L"IDOK")});
  EXPECT_TRUE(shown[0].has_logo) << "GDI+ ran for the box's images";
  EXPECT_EQ(Config().active_language, L"tr");
}

}  // namespace
}  // namespace norvale
