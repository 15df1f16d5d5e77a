// Item paths that would leave the output folder, and the attributes given
// to extracted items.
#include <gtest/gtest.h>

#include "payload/archive_paths.h"

namespace norvale {
namespace {

TEST(ArchivePaths, OnlyPathsBelowTheFolderAreSafe) {
  struct Case {
    const wchar_t* path;
    bool safe;
  } cases[] = {
      {L"file.txt", true},
      {L"a\\b\\c.txt", true},
      {L"a/b/c.txt", true},
      {L"a\\.\\b.txt", true},        // a single dot stays where it is
      {L"..name\\x", true},          // dots inside a name are fine
      {L"a\\b..\\c", true},
      {L"", false},
      {L"..", false},
      {L"..\\evil.txt", false},
      {L"../evil.txt", false},
      {L"a\\..\\..\\evil.txt", false},
      {L"a/b/..", false},
      {L"a\\...\\evil.txt", false},  // Windows trims the trailing dots: a step up
      {L"a\\.. \\evil.txt", false},  // and trailing spaces
      {L"\\evil.txt", false},
      {L"/evil.txt", false},
      {L"\\\\server\\share\\evil.txt", false},
      {L"\\\\?\\C:\\evil.txt", false},
      {L"C:\\evil.txt", false},
      {L"C:evil.txt", false},        // relative to the drive's current folder
      {L"file.txt:stream", false},   // a stream of another file
      // Device names, in any folder and with any extension, are no files.
      {L"CON", false},
      {L"a\\nul.txt", false},
      {L"aux .log", false},
      {L"nul\\x.txt", false},
      {L"Com1", false},
      {L"a/LPT9.dat", false},
      {L"conout$", false},
      {L"com\u00b9.txt", false},
      {L"console.txt", true},        // only the whole name before the first dot counts
      {L"com10.txt", true},
      {L"nullable\\lpt.txt", true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsSafeItemPath(c.path), c.safe) << std::wstring(c.path).c_str();
}

TEST(ArchivePaths, OutputPathUsesBackslashes) {
  EXPECT_EQ(ItemOutputPath(L"C:\\out", L"a/b/c.txt"), L"C:\\out\\a\\b\\c.txt");
  EXPECT_EQ(ItemOutputPath(L"C:\\out\\", L"x"), L"C:\\out\\x");
}

TEST(ArchivePaths, UnixModeBitsAreDropped) {
  struct Case {
    unsigned long stored;
    unsigned long applied;
  } cases[] = {
      {0x20, 0x20},                       // made on Windows: archive
      {0x21, 0x21},                       // read-only archive
      {0x81A48020, 0x20},                 // made on Unix: -rw-r--r-- archive
      {0x41ED8010, 0x10},                 // made on Unix: a folder
  };
  for (const auto& c : cases) EXPECT_EQ(AttributesToApply(c.stored), c.applied) << std::hex << c.stored;
}

}  // namespace
}  // namespace norvale
