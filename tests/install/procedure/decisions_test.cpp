// The install procedure's small decisions and CShell's deletions, each with a
// table of cases.
#include <gtest/gtest.h>

#include <windows.h>

#include "common/unique_handle.h"
#include "common/wstr.h"
#include "install/procedure/install_progress.h"
#include "install/procedure/install_steps.h"
#include "install/procedure/test_support.h"
#include "install/script/script_engine.h"

namespace norvale {
namespace {

// Advance posts a value only when it is higher than the last one posted, so last() only ever
// grows.
TEST(ProgressMeterTest, OnlyARiseIsPosted) {
  struct Case {
    int percent;
    bool posted;
    int last_after;
  };
  // One meter through the whole table: each row continues the run before it.
  const Case rows[] = {
      {0, false, 0},    // the start value itself is not a rise
      {5, true, 5},
      {5, false, 5},    // repeated
      {3, false, 5},    // lower, e.g. a copy progress after a later step
      {70, true, 70},
      {-1, false, 70},
      {100, true, 100},
      {96, false, 100},
  };
  // A new meter starts at 0, which is why the first row, with a value of 0, is not posted.
  CProgressMeter meter;
  for (const Case& row : rows) {
    EXPECT_EQ(meter.Advance(row.percent), row.posted) << row.percent;
    EXPECT_EQ(meter.last(), row.last_after) << row.percent;
  }
}

// The result is index * 70 / count, using integer division. For example, 1 of 3 gives 70/3 = 23, 2
// of 3 gives 140/3 = 46, and 99 of 100 gives 6930/100 = 69. With count 0 the result is still 0.
TEST(CopyProgressTest, TheCopyFillsSeventyPercentByIntegerDivision) {
  struct Case {
    size_t index, count;
    int percent;
  };
  const Case rows[] = {
      {0, 0, 0},     // an empty list reports nothing of its own
      {0, 1, 0},     // the last entry of a list of one is still 0: 70 follows
      {0, 3, 0},  {1, 3, 23}, {2, 3, 46},
      {99, 100, 69},
      {1000000, 1000001, 69},  // no overflow on large lists
  };
  for (const Case& row : rows)
    EXPECT_EQ(CopyProgress(row.index, row.count), row.percent) << row.index << "/" << row.count;
}

// A path is accepted only if it is non-empty and relative, with no drive, root, UNC prefix or
// colon. It is also refused if any part, once Windows trims its trailing dots and blanks, is "..".
TEST(ContainedPathTest, EntriesThatLeaveTheFolderAreRefused) {
  struct Case {
    const wchar_t* entry;
    bool contained;
  };
  const Case rows[] = {
      {L"VIRiziRozo.exe", true},
      {L"deepscan\\data\\sig.bin", true},
      {L"a/b/c.txt", true},
      {L"..name\\x", true},               // dots inside a name are fine
      {L"dir.\\file", true},
      {L"", false},
      {L"..\\evil.exe", false},
      {L"../evil.exe", false},
      {L"a\\..\\..\\evil.exe", false},
      {L"a\\...\\evil.exe", false},        // Windows trims the dots: it climbs
      {L"a\\.. \\evil.exe", false},        // and the trailing blank
      {L"\\Windows\\evil.exe", false},
      {L"/etc/evil", false},
      {L"C:\\Windows\\evil.exe", false},
      {L"C:evil.exe", false},
      {L"file.txt:stream", false},
      {L"\\\\server\\share\\x", false},
  };
  for (const Case& row : rows)
    EXPECT_EQ(IsContainedRelativePath(row.entry), row.contained) << WideToUtf8(row.entry);
}

// Each pair is a source under i18n\<language>\safemon and a target under safemon, in the order
// wd.ini, then wdk.ini.
TEST(LanguageFilesTest, SafemonFilesComeFromTheLanguageFolder) {
  auto files = LanguageFiles(L"de");
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].first, L"i18n\\de\\safemon\\wd.ini");
  EXPECT_EQ(files[0].second, L"safemon\\wd.ini");
  EXPECT_EQ(files[1].first, L"i18n\\de\\safemon\\wdk.ini");
  EXPECT_EQ(files[1].second, L"safemon\\wdk.ini");
}

// Pending renames are cleared before and after every test, so each test sees only the entries it
// made itself.
class ShellDeleteTest : public ::testing::Test {
 protected:
  void SetUp() override { test::ClearPendingRenames(); }
  void TearDown() override { test::ClearPendingRenames(); }

  // A pending rename with an empty target is a delete at restart. Paths are compared after
  // lowering their case.
  bool IsScheduledForDeletion(const std::wstring& path) {
    for (const auto& [from, to] : test::PendingRenames())
      if (test::Lower(from) == test::Lower(path) && to.empty()) return true;
    return false;
  }
};

// DeleteTree must get past read-only, hidden and system attributes, including a read-only folder,
// without leaving anything behind or scheduling anything.
TEST_F(ShellDeleteTest, TreeWithReadOnlyAndHiddenItemsIsGone) {
  std::wstring root = test::NewScratchFolder(L"tree");
  const wchar_t* files[] = {L"a.txt", L"sub\\b.txt", L"sub\\deeper\\c.bin", L"sub\\ro.txt",
                            L"hidden.dat"};
  for (const wchar_t* f : files) ASSERT_TRUE(test::WriteWholeFile(JoinPath(root, f), "x"));
  CreateDirectoryW(JoinPath(root, L"empty").c_str(), nullptr);
  SetFileAttributesW(JoinPath(root, L"sub\\ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  SetFileAttributesW(JoinPath(root, L"hidden.dat").c_str(),
                     FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY);
  SetFileAttributesW(JoinPath(root, L"sub").c_str(), FILE_ATTRIBUTE_READONLY);

  CShell shell(L"C:\\unused");
  EXPECT_TRUE(shell.DeleteTree(root, false));
  EXPECT_FALSE(test::FolderExists(root));
  EXPECT_FALSE(shell.has_leftovers());
  EXPECT_TRUE(test::PendingRenames().empty());
}

TEST_F(ShellDeleteTest, LockedItemsAreScheduledOrRemembered) {
  struct Case {
    bool delay_if_locked;
    const char* why;
  };
  const Case rows[] = {{true, "scheduled for the restart"}, {false, "kept as a leftover"}};
  for (const Case& row : rows) {
    SCOPED_TRACE(row.why);
    test::ClearPendingRenames();
    std::wstring root = test::NewScratchFolder(L"locked_tree");
    std::wstring locked = JoinPath(root, L"in\\use.dll");
    std::wstring free_file = JoinPath(root, L"in\\free.txt");
    ASSERT_TRUE(test::WriteWholeFile(locked, "busy"));
    ASSERT_TRUE(test::WriteWholeFile(free_file, "free"));
    // Opening the file with share mode 0 keeps it from being deleted while held is open.
    UniqueFile held(
        CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held.valid());

    CShell shell(L"C:\\unused");
    EXPECT_TRUE(shell.DeleteTree(root, row.delay_if_locked));
    // The unlocked file beside the locked one is removed in both modes.
    EXPECT_FALSE(test::FileExists(free_file));
    EXPECT_TRUE(test::FileExists(locked));
    std::wstring folder = JoinPath(root, L"in");
    // The scratch folder's path ends with a backslash; the entries record it without one.
    std::wstring top = root.substr(0, root.size() - 1);
    if (row.delay_if_locked) {
      EXPECT_FALSE(shell.has_leftovers());
      // File first, then its folders, so that the restart can remove all three.
      auto pending = test::PendingRenames();
      ASSERT_EQ(pending.size(), 3u);
      EXPECT_EQ(test::Lower(pending[0].first), test::Lower(locked));
      EXPECT_EQ(test::Lower(pending[1].first), test::Lower(folder));
      EXPECT_EQ(test::Lower(pending[2].first), test::Lower(top));
    } else {
      EXPECT_TRUE(shell.has_leftovers());
      // Leftovers are listed in the same order a restart would need: the file first, then its
      // folder, then the top folder.
      EXPECT_EQ(shell.leftovers(), (std::vector<std::wstring>{locked, folder, top}));
      EXPECT_FALSE(IsScheduledForDeletion(locked));
    }
    // Releasing the handle lets a second shell remove the tree that is left.
    held.reset();
    CShell cleanup(L"C:\\unused");
    cleanup.DeleteTree(root, false);
  }
}

// An empty path and a path of 260 characters both return false before anything is scheduled.
TEST_F(ShellDeleteTest, UnusablePathsAreRefused) {
  CShell shell(L"C:\\unused");
  EXPECT_FALSE(shell.DeleteTree(L"", true));
  EXPECT_FALSE(shell.DeleteTree(L"C:\\" + std::wstring(257, L'a'), true));  // 260 characters
  EXPECT_TRUE(test::PendingRenames().empty());
}

// The read-only file goes first. That leaves the folder empty, so DeleteItem can then remove it
// too.
TEST_F(ShellDeleteTest, ItemDeletesAFileAndAnEmptyFolder) {
  std::wstring root = test::NewScratchFolder(L"items");
  std::wstring file = JoinPath(root, L"f.txt");
  ASSERT_TRUE(test::WriteWholeFile(file, "x"));
  SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY);
  CShell shell(L"C:\\unused");
  EXPECT_TRUE(shell.DeleteItem(file, false));
  EXPECT_TRUE(shell.DeleteItem(root, false));
  EXPECT_FALSE(test::FolderExists(root));
  // Something that does not exist cannot be deleted: it is remembered, not scheduled.
  EXPECT_FALSE(shell.DeleteItem(root, false));
  EXPECT_TRUE(shell.has_leftovers());
}

}  // namespace
}  // namespace norvale
