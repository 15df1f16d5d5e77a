// The command line and the settings it changes, driven through the parser and
// the deciding function together, one row per rule.
#include <gtest/gtest.h>

#include "common/run_flags.h"
#include "config/installer_config.h"
#include "install/components/quiet_system.h"
#include "startup/command_line.h"
#include "startup/command_options.h"

namespace norvale {
namespace {

// One rule per row: the command line and whether a previous installation exists, then the settings
// expected after ApplyOptions and the reason printed on failure.
struct Row {
  const wchar_t* command_line;
  // When true, the loop gives the starting settings the folder C:\Installed, which the rows expect
  // to win over any s folder.
  bool previous_installation;
  // expected
  bool silent;
  const wchar_t* folder;
  // Expected folder_from_command_line. It is true only where a folder given with s was taken, and
  // false both for a bare s and for a kept previous folder.
  bool from_command_line;
  const wchar_t* channel;
  // Expected protection mode, starting from 1. Values other than 1, including non-numbers, give 2,
  // and an empty value keeps 1.
  int protection_mode;
  bool show;
  bool post;
  // Expected only when the post value is "wait" in any case; post itself is set by any post
  // option.
  bool post_wait;
  const char* why;
};

TEST(CommandLine, OptionsChangeTheSettings) {
  // Before the options: configured channel "101", protection mode 1, no folder
  // (or, with a previous installation, its folder).
  const Row rows[] = {
      {L"/S:C:\\Apps\\", false, true, L"C:\\Apps\\Vanta Security", true, L"101", 1, false, false,
       false, "upper-case S, trailing backslash dropped, product folder appended"},
      {L"/s:\"D:\\Tools\\vanta security\"", false, true, L"D:\\Tools\\vanta security", true,
       L"101", 1, false, false, false, "quoted value whose last element already is the product's"},
      {L"/s:\"C:\\My Apps\" /show", false, true, L"C:\\My Apps\\Vanta Security", true, L"101", 1,
       true, false, false, "a quoted value with a blank in the first option stays whole"},
      {L"/s:E:\\PelmoraAV", false, true, L"E:\\PelmoraAV", true, L"101", 1, false, false, false,
       "the older product folder name is kept"},
      {L"/s:C:\\Apps", true, true, L"C:\\Installed", false, L"101", 1, false, false, false,
       "a previous installation keeps its folder"},
      {L"/s", false, true, L"", false, L"101", 1, false, false, false,
       "s without a value only makes the run silent"},
      {L"/pmode:0", false, false, L"", false, L"101", 2, false, false, false, "pmode 0 gives 2"},
      {L"/pmode:7", false, false, L"", false, L"101", 2, false, false, false, "pmode 7 gives 2"},
      {L"/pmode:abc", false, false, L"", false, L"101", 2, false, false, false,
       "a non-number gives 2"},
      {L"/PMODE:1", false, false, L"", false, L"101", 1, false, false, false, "pmode 1 gives 1"},
      {L"/pmode:", false, false, L"", false, L"101", 1, false, false, false,
       "an empty pmode changes nothing"},
      {L"/c:", false, false, L"", false, L"101", 1, false, false, false,
       "an empty channel keeps the configured one"},
      {L"/c:one /c:two", false, false, L"", false, L"two", 1, false, false, false,
       "a repeated option keeps its last value"},
      {L"/post:WAIT", false, false, L"", false, L"101", 1, false, true, true,
       "post with WAIT waits, ignoring case"},
      {L"/post:later", false, false, L"", false, L"101", 1, false, true, false,
       "any other post value only sets the post flag"},
      {L"setup s /x:1 /show", false, false, L"", false, L"101", 1, true, false, false,
       "arguments without a slash and unknown names are ignored"},
      {L"/s:C:\\Apps:x", false, true, L"C:\\Apps:x\\Vanta Security", true, L"101", 1, false,
       false, false, "only the first colon separates: the drive letter survives"},
      // What deployment scripts and winget write (docs/deploying.md relies on these).
      {L"/s /s:\"C:\\Program Files\\Tools\"", false, true,
       L"C:\\Program Files\\Tools\\Vanta Security", true, L"101", 1, false, false, false,
       "winget's silent switch, then its folder switch: the later s and its folder win"},
      {L"/s:C:\\Apps /s", false, true, L"", false, L"101", 1, false, false, false,
       "a later s without a folder drops the earlier folder"},
      {L"/s C:\\Apps", false, true, L"", false, L"101", 1, false, false, false,
       "a folder after a blank is an argument of its own and ignored"},
      {L"/s=C:\\Apps /silent -s", false, false, L"", false, L"101", 1, false, false, false,
       "other spellings of the option are unknown: the run stays interactive"},
      {L"/s:\"C:\\My Apps\\\"", false, true, L"C:\\My Apps\\Vanta Security", true, L"101", 1,
       false, false, false, "a backslash before the closing quote is harmless as the last argument"},
      {L"/s:\"C:\\My Apps\\\" /show", false, true, L"C:\\My Apps\" /show\\Vanta Security", true,
       L"101", 1, false, false, false,
       "a backslash before the closing quote escapes it and swallows the next option"},
  };
  // Each row gets a fresh parser and fresh settings, so no option or folder carries into the next
  // row.
  for (const Row& row : rows) {
    CCommandLine options;
    // The colon is the name-value separator, and only its first occurrence splits. A drive letter
    // such as C: therefore stays inside the value.
    ASSERT_TRUE(options.ParseCommandLine(row.command_line, L':')) << row.why;
    OptionSettings before;
    before.channel = L"101";
    before.protection_mode = 1;
    before.previous_installation = row.previous_installation;
    if (row.previous_installation) before.install_folder = L"C:\\Installed";
    // ApplyOptions returns the changed settings as a new value, and before stays the baseline.
    OptionSettings after = ApplyOptions(options, before);
    EXPECT_EQ(after.silent, row.silent) << row.why;
    // A taken folder loses its trailing backslash and gets the product folder appended unless its
    // last element already is one. For example, "/S:C:\Apps\" gives C:\Apps\Vanta Security.
    EXPECT_EQ(after.install_folder, row.folder) << row.why;
    EXPECT_EQ(after.folder_from_command_line, row.from_command_line) << row.why;
    EXPECT_EQ(after.channel, row.channel) << row.why;
    EXPECT_EQ(after.protection_mode, row.protection_mode) << row.why;
    EXPECT_EQ(after.show, row.show) << row.why;
    EXPECT_EQ(after.post, row.post) << row.why;
    EXPECT_EQ(after.post_wait, row.post_wait) << row.why;
  }
}

TEST(CommandLine, OptionsWithoutValuesAreGiven) {
  CCommandLine options;
  // Escaped quotes reach the value; all leading and trailing ones are removed.
  ASSERT_TRUE(options.ParseCommandLine(L"/SHOW /post: /c:\\\"\\\"ab\\\"", L':'));
  // The "?" shows that GetOption writes an empty value for a present option rather than leaving
  // the output untouched.
  std::wstring value = L"?";
  EXPECT_TRUE(options.GetOption(L"show", &value));
  EXPECT_EQ(value, L"");
  EXPECT_TRUE(options.GetOption(L"post", &value));
  EXPECT_EQ(value, L"");
  EXPECT_TRUE(options.GetOption(L"c", &value));
  EXPECT_EQ(value, L"ab");
  // s was never given, so the lookup fails.
  EXPECT_FALSE(options.GetOption(L"s", &value));
  CCommandLine none;
  // An empty command line still parses and leaves no options at all.
  ASSERT_TRUE(none.ParseCommandLine(L"", L':'));
  EXPECT_TRUE(none.empty());
}

TEST(CommandLine, ElevatedMarkIsFoundAnywhere) {
  // The mark is matched whatever its case and also with a value (":1"). The shorter name
  // "/elevate" is not taken for it.
  EXPECT_TRUE(HasElevatedMark(L"\"C:\\x\\Installer.exe\" /s /ELEVATED"));
  EXPECT_TRUE(HasElevatedMark(L"C:\\x\\Installer.exe /Elevated:1"));
  EXPECT_FALSE(HasElevatedMark(L"C:\\x\\Installer.exe /s /elevate"));
}

}  // namespace
}  // namespace norvale

namespace norvale {
namespace {

// The options reach the process configuration and run flags; "post:wait"
// waits for a quiet system, which takes at least one load sample (a second)
// and one pause for this processor count.
TEST(CommandLine, AppliedToTheProcessConfiguration) {
  // The shared process configuration gets known values first: channel 101 and mode 2. The later
  // checks then show what the command line changed.
  InstallerConfig& config = Config();
  config.channel = L"101";
  config.protection_mode = 2;

  // A plain post must return well under the one-second load sample the waiting path takes; 900 ms
  // leaves margin for a slow run.
  DWORD start = GetTickCount();
  ApplyCommandLine(L"/post");
  EXPECT_LT(GetTickCount() - start, 900u) << "post without wait does not wait";
  EXPECT_TRUE(ProcessRunFlags().post);
  EXPECT_FALSE(ProcessRunFlags().post_wait);

  // After "/post", which set no silence or channel, an empty line must leave silent false and the
  // channel at 101.
  ApplyCommandLine(L"");
  EXPECT_FALSE(config.silent) << "no options change nothing";
  EXPECT_EQ(config.channel, L"101");

  start = GetTickCount();
  // Upper-case S and mixed-case "Wait" check that case is ignored along the whole path to the
  // process configuration.
  ApplyCommandLine(L"/S:C:\\Apps\\ /c:ab.1234.5678 /pmode:1 /show /post:Wait");
  SYSTEM_INFO system = {};
  GetSystemInfo(&system);
  // The shortest possible wait is one 1000 ms load sample plus the pause QuietThresholdsFor gives
  // for this processor count. If that pause were 500 ms, at least 1500 ms must pass.
  const DWORD least =
      1000 + QuietThresholdsFor(static_cast<int>(system.dwNumberOfProcessors)).pause_ms;
  EXPECT_GE(GetTickCount() - start, least) << "the quiet-system wait ran: one sample and one pause";
  EXPECT_TRUE(config.silent);
  // The trailing backslash is dropped and the product folder appended, as in the table above.
  EXPECT_EQ(config.install_folder, L"C:\\Apps\\Vanta Security");
  EXPECT_TRUE(config.folder_from_command_line);
  EXPECT_EQ(config.channel, L"ab.1234.5678");
  EXPECT_EQ(config.protection_mode, 1);
  EXPECT_TRUE(config.show);
  // The run flags live apart from the configuration and are set by the same call.
  EXPECT_TRUE(ProcessRunFlags().post);
  EXPECT_TRUE(ProcessRunFlags().post_wait);
}

}  // namespace
}  // namespace norvale
