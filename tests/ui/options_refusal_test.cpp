// The options panel refuses folders the product cannot live in: pressing
// install with such a folder shows the refusal and installs nothing. The
// default folder is steered onto the test's drives through the system's
// Program Files setting, the way another system layout would put it there.
// Installer.exe's box draws its lines itself, so its text is read from the
// screen: each refusal must show the pixels this process shows for the
// configured message of that refusal. A screen reader in this process reads
// the box as well and answers it with its button's default action.
#include <gtest/gtest.h>

#include <windows.h>

#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "common/folders.h"
#include "common/reg_key.h"
#include "common/result_codes.h"
#include "common/wstr.h"
#include "config/installer_config.h"
#include "config/installer_exe.h"
#include "som/gdiplus_runtime.h"
#include "support/box_answerer.h"
#include "support/test_paths.h"
#include "support/unix_link.h"
#include "ui/language_switch.h"
#include "ui/message_box.h"
#include "ui/message_box_dialog.h"
#include "ui/screen_reader_client.h"
#include "ui/main_window_points.h"
#include "ui/window_driver.h"

namespace norvale {
namespace {

using test::kOptionsClass;
using test::kMainClass;
using test::ClickClient;
using test::WaitUntil;

const wchar_t kCurrentVersion[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
constexpr POINT kInstallButton = {276, 328};
constexpr POINT kCloseButton = {531, 21};

// Points the system's Program Files folders somewhere else for one row.
class ProgramFilesAt {
 public:
  explicit ProgramFilesAt(const std::wstring& folder) {
    key_.Open(HKEY_LOCAL_MACHINE, kCurrentVersion, KEY_QUERY_VALUE | KEY_SET_VALUE);
    for (const wchar_t* name : kNames) {
      saved_[Index(name)] = key_.ReadString(name).value_or(L"");
      key_.WriteString(name, folder);
    }
  }
  ~ProgramFilesAt() {
    for (const wchar_t* name : kNames) key_.WriteString(name, saved_[Index(name)]);
  }

 private:
  static constexpr const wchar_t* kNames[2] = {L"ProgramFilesDir", L"ProgramFilesDir (x86)"};
  static int Index(const wchar_t* name) { return name == kNames[0] ? 0 : 1; }
  RegKey key_;
  std::wstring saved_[2];
};

using test::VisibleWindowOf;

// Where a box's message is and what it looks like there.
struct MessageLook {
  LONG width = 0, height = 0;  // the box's client size, which follows its lines
  RECT lines = {};             // the lines' rectangle in the client area
  std::vector<COLORREF> pixels;
  std::vector<std::wstring> texts;  // what a reader hears of each line, in order
};

MessageLook LookOf(HWND box, const RECT& lines) {
  MessageLook look;
  RECT client = {};
  GetClientRect(box, &client);
  look.width = client.right;
  look.height = client.bottom;
  look.lines = lines;
  look.pixels = test::ClientPixels(box, lines);
  return look;
}

bool SameLook(const MessageLook& a, const MessageLook& b) {
  return a.width == b.width && a.height == b.height && EqualRect(&a.lines, &b.lines) &&
         a.pixels == b.pixels;
}

// The configured message of `key` as this process shows it in the installer's
// box, read from the screen once its painting has settled.
MessageLook ConfiguredLook(const wchar_t* key) {
  MessageLook look;
  test::BoxAnswerer answerer([&](HWND window) {
    RECT lines = {};
    std::vector<std::wstring> texts;
    if (const CMsgBoxDialog* box = CMsgBoxDialog::FromWindow(window)) {
      for (const auto& line : box->lines()) {
        const RECT rect = line->rect();
        UnionRect(&lines, &lines, &rect);
        texts.push_back(line->AccessItem(0).name);
      }
    }
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    test::WaitUntil(
        [&] {
          MessageLook now = LookOf(window, lines);
          const bool settled = !now.pixels.empty() && SameLook(now, look);
          look = now;
          return settled;
        },
        5000);
    look.texts = texts;
    test::CloseBox(window);
  });
  ShowConfigMessage(nullptr, key);
  return look;
}

// The box read from this process as a screen reader reads it: its lines as
// static text in order, then the one OK button, whose default action closes
// the box as a click would.
void ExpectReadAndAnswered(HWND box, const std::vector<std::wstring>& texts) {
  test::ComApartment com;
  test::ScreenReaderClient reader;
  ASSERT_EQ(reader.Connect(box), S_OK) << "the box gives a screen reader nothing";
  std::vector<std::wstring> read;
  std::vector<test::AccessibleChild> buttons;
  for (const test::AccessibleChild& child : reader.Children()) {
    if (child.role == ROLE_SYSTEM_STATICTEXT) read.push_back(child.name);
    if (child.role == ROLE_SYSTEM_PUSHBUTTON && !(child.state & STATE_SYSTEM_INVISIBLE))
      buttons.push_back(child);
  }
  EXPECT_EQ(read, texts) << "the lines a reader hears are not the box's";
  ASSERT_EQ(buttons.size(), 1u) << "a refusal has one button";
  EXPECT_EQ(buttons[0].name, MessageBoxCaption(IDOK));
  EXPECT_NE(buttons[0].state & STATE_SYSTEM_FOCUSED, 0) << "the OK button has not the focus";
  ASSERT_EQ(reader.DoDefaultAction(buttons[0].id), S_OK);
  EXPECT_TRUE(test::WaitUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); }, 5000))
      << "the OK button's default action did not close the box";
}

TEST(OptionsRefusalTest, FoldersTheProductCannotLiveInAreRefusedAndNothingIsInstalled) {
  // drives-setup.sh made S: a hard disk with less than 300,000,000 bytes free
  // and R: a removable drive; C:\Blocked\Norvale is a file where the install
  // folder's parent would go.
  ASSERT_TRUE(CreateDirectoryW(L"C:\\Blocked", nullptr));
  HANDLE blocker = CreateFileW(L"C:\\Blocked\\Norvale", GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(blocker, INVALID_HANDLE_VALUE);
  CloseHandle(blocker);
  // C:\Planted\Norvale is a link a standard user made to a folder of theirs.
  ASSERT_TRUE(CreateDirectoryW(L"C:\\Planted", nullptr));
  ASSERT_TRUE(CreateDirectoryW(L"C:\\PlantedVictim", nullptr));
  ASSERT_TRUE(test::MakeUnixLink(L"C:\\Planted\\Norvale", L"C:\\PlantedVictim"));
  struct Row {
    const wchar_t* program_files;
    bool options_unfold;  // a drive refusal unfolds the panel to choose another
    const wchar_t* message;
    const char* why;
  } rows[] = {
      {L"S:\\Programs", true, L"ERROR_NODISKSPACE", "too little free space"},
      {L"R:\\Programs", true, L"ERROR_NOUDISK", "a removable drive"},
      {L"C:\\Blocked", false, L"ERROR_NOTWRITEABLE", "a folder that cannot be made"},
      {L"C:\\Planted", false, L"ERROR_UNSAFEFOLDER", "a link on the folder's path"},
  };
  // What each refusal must look like, in the language a fresh prefix starts in.
  ASSERT_TRUE(StartGdiPlus());
  UniqueModule installer = OpenInstallerExe();
  ASSERT_TRUE(installer.valid());
  ASSERT_TRUE(Config().Load(installer.get()));
  // The main window's switch to its language picks the face its boxes use.
  ASSERT_TRUE(SwitchLanguage(L"en"));
  std::vector<MessageLook> expected;
  for (const Row& row : rows) {
    expected.push_back(ConfiguredLook(row.message));
    const std::vector<COLORREF>& pixels = expected.back().pixels;
    ASSERT_GT(std::set<COLORREF>(pixels.begin(), pixels.end()).size(), 1u)
        << "no text read where the lines of " << WideToUtf8(row.message) << " are";
    ASSERT_FALSE(expected.back().texts.empty()) << "the box has no lines to read";
    ASSERT_FALSE(expected.back().texts[0].empty());
  }
  StopGdiPlus();
  // Otherwise a refusal showing another one's text could not be told apart.
  for (size_t i = 0; i < expected.size(); ++i)
    for (size_t j = i + 1; j < expected.size(); ++j)
      ASSERT_FALSE(SameLook(expected[i], expected[j])) << i << " and " << j << " look alike";

  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(row.why);
    // The system names only a Program Files folder that exists.
    CreateDirectoryW(row.program_files, nullptr);
    ProgramFilesAt moved(row.program_files);
    ASSERT_EQ(_wcsicmp(DefaultInstallFolder().c_str(),
                       (std::wstring(row.program_files) + L"\\Norvale\\Vanta Security").c_str()),
              0)
        << "the system did not take the Program Files setting";

    test::StartedProgram program = test::StartProgram(test::BinFile(L"Installer.exe"), L"");
    ASSERT_TRUE(program.process);
    HWND main = test::WaitForVisibleWindow(program, kMainClass, 90000);
    ASSERT_NE(main, nullptr);
    Sleep(700);
    ClickClient(main, kInstallButton.x, kInstallButton.y);
    HWND box = nullptr;
    EXPECT_TRUE(
        WaitUntil([&] { return (box = VisibleWindowOf(program.pid, L"#32770")) != nullptr; },
                  10000))
        << "no refusal shown";
    if (box) {
      // The installer's box paints after it shows: the look is waited for.
      MessageLook shown;
      EXPECT_TRUE(WaitUntil(
          [&] { return SameLook(shown = LookOf(box, expected[i].lines), expected[i]); }, 5000))
          << "the box does not show " << WideToUtf8(row.message) << " (client " << shown.width
          << " x " << shown.height << ", expected " << expected[i].width << " x "
          << expected[i].height << ")";
      ExpectReadAndAnswered(box, expected[i].texts);
    }
    if (row.options_unfold) {
      EXPECT_TRUE(
          WaitUntil([&] { return VisibleWindowOf(program.pid, kOptionsClass) != nullptr; },
                    5000))
          << "the options panel did not unfold";
    } else {
      Sleep(1000);
      EXPECT_EQ(VisibleWindowOf(program.pid, kOptionsClass), nullptr);
    }
    RECT client = {};
    GetClientRect(main, &client);
    EXPECT_EQ(client.bottom, 434) << "the install started";

    ClickClient(main, kCloseButton.x, kCloseButton.y);
    EXPECT_EQ(test::WaitForExit(program.process.get(), 60000), std::optional<DWORD>(kResultOk));
    EXPECT_FALSE(IsDirectory(std::wstring(row.program_files) + L"\\Norvale\\Vanta Security"));
  }
  // Nothing was made through the link.
  EXPECT_FALSE(IsDirectory(L"C:\\PlantedVictim\\Vanta Security"));
  test::RemoveUnixLink(L"C:\\Planted\\Norvale");
}

}  // namespace
}  // namespace norvale
