// Browser launch with a stand-in browser registered as the user's choice, as
// the http class and as Internet Explorer.
#include <gtest/gtest.h>

#include <windows.h>

#include "common/reg_key.h"
#include "common/wstr.h"
#include "report/browser_launch.h"
#include "report/report_endpoint.h"

namespace norvale {
namespace {

// Per-user choice key: its Progid value names the class under HKEY_CLASSES_ROOT whose open command
// is tried first.
constexpr wchar_t kUserChoice[] =
    L"Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations\\http\\UserChoice";
// Last registration consulted; its default value is the quoted program path, and the launch adds
// the quoted address to it.
constexpr wchar_t kIeAppPath[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\IEXPLORE.EXE";
constexpr wchar_t kBrowsers[] = L"C:\\browsers";

// A null name writes the key's default value, which is how the open command and the App Paths
// entry are stored.
void SetDefault(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& value) {
  RegKey k;
  ASSERT_EQ(k.Create(root, key, KEY_SET_VALUE), ERROR_SUCCESS);
  ASSERT_EQ(k.WriteString(name, value), ERROR_SUCCESS);
}

// Only a leading quoted token is split off, quotes kept; an unquoted command or one whose quote
// never closes comes back whole, so "C:\b.exe %1" stays "C:\b.exe %1".
TEST(BrowserLaunch, ProgramPartOfACommand) {
  EXPECT_EQ(CommandProgram(L"\"C:\\P F\\b.exe\" -osint -url \"%1\""), L"\"C:\\P F\\b.exe\"");
  EXPECT_EQ(CommandProgram(L"C:\\b.exe %1"), L"C:\\b.exe %1");
  EXPECT_EQ(CommandProgram(L"\"C:\\unclosed.exe"), L"\"C:\\unclosed.exe");
  EXPECT_EQ(CommandProgram(L""), L"");
}

TEST(BrowserLaunch, FirefoxAndLaunchersKeepTheToken) {
  EXPECT_TRUE(StartsUnlowered(L"\"C:\\Program Files\\Mozilla\\Firefox.EXE\" \"http://x/\""));
  EXPECT_TRUE(StartsUnlowered(L"C:\\Opera\\LAUNCHER.exe http://x/"));
  EXPECT_TRUE(StartsUnlowered(L"C:\\Yandex\\browser.exe http://x/"));
  EXPECT_FALSE(StartsUnlowered(L"C:\\Chrome\\chrome.exe http://x/"));
}

// Each registration in turn is the first one found; the stand-in records how
// it was started.
TEST(BrowserLaunch, TriesChosenHandlerHttpClassThenInternetExplorer) {
  const std::wstring chosen = test::InstallStandInBrowser(kBrowsers, L"chosen.exe");
  const std::wstring http = test::InstallStandInBrowser(kBrowsers, L"httpclass.exe");
  const std::wstring ie = test::InstallStandInBrowser(kBrowsers, L"iexplore.exe");
  // The chosen command carries extra switches; the expected start is only the quoted program plus
  // the quoted address, so the launch keeps just the program part of this command.
  SetDefault(HKEY_CLASSES_ROOT, L"NorvaleTestBrowser\\shell\\open\\command", nullptr,
             L"\"" + chosen + L"\" -osint -url \"%1\"");
  SetDefault(HKEY_CURRENT_USER, kUserChoice, L"Progid", L"NorvaleTestBrowser");
  SetDefault(HKEY_CLASSES_ROOT, L"http\\shell\\open\\command", nullptr, http);
  SetDefault(HKEY_LOCAL_MACHINE, kIeAppPath, nullptr, L"\"" + ie + L"\"");
  const std::wstring url = L"http://www.example/page?a=1&b=2";

  // The before steps accumulate: each removes the registration the previous case used, so the next
  // lookup falls through to the following one.
  const struct {
    const char* name;
    void (*before)();
    std::wstring started;  // file name and command line
  } cases[] = {
      {"the user's choice: quoted program, quoted address", [] {},
       L"chosen.exe\t\"" + chosen + L"\" \"" + url + L"\""},
      {"the http class: address not quoted",
       [] { RegDeleteTreeW(HKEY_CURRENT_USER, kUserChoice); },
       L"httpclass.exe\t" + http + L" " + url},
      {"Internet Explorer's App Paths entry",
       [] { RegDeleteTreeW(HKEY_CLASSES_ROOT, L"http\\shell\\open\\command"); },
       L"iexplore.exe\t\"" + ie + L"\" \"" + url + L"\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.before();
    test::ClearBrowserStarts();
    ASSERT_TRUE(OpenUrlInBrowser(url));
    std::vector<std::wstring> starts = test::BrowserStarts(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].substr(0, starts[0].rfind(L'\t')), c.started);
  }
  // With all three registrations gone no browser is known; the empty address is also refused, and
  // neither call starts anything.
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, kIeAppPath);
  test::ClearBrowserStarts();
  EXPECT_FALSE(OpenUrlInBrowser(url)) << "no browser known";
  EXPECT_FALSE(OpenUrlInBrowser(L""));
  EXPECT_TRUE(test::BrowserStarts(0, 0).empty());
}

// Both launch paths start the program; Wine labels every token High and
// ignores a lowered label, so the child's level is recorded, not compared.
TEST(BrowserLaunch, CommandLinesStartWithOrWithoutLowering) {
  const std::wstring firefox = test::InstallStandInBrowser(kBrowsers, L"Firefox.EXE");
  const std::wstring other = test::InstallStandInBrowser(kBrowsers, L"other.exe");
  for (const std::wstring& program : {firefox, other}) {
    test::ClearBrowserStarts();
    std::wstring line = L"\"" + program + L"\" \"http://x/\"";
    ASSERT_TRUE(LaunchCommandLine(line)) << WideToUtf8(line);
    std::vector<std::wstring> starts = test::BrowserStarts(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].substr(0, starts[0].rfind(L'\t')), FileNameOf(program) + L"\t" + line);
  }
  // The program path plus 520 characters exceeds 519, so the launch refuses before starting
  // anything.
  EXPECT_FALSE(LaunchCommandLine(L"\"" + other + L"\" " + std::wstring(520, L'x')))
      << "longer than 519 characters";
}

}  // namespace
}  // namespace norvale
