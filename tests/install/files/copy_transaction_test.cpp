// The copy as one change that can be undone, on the real file system and
// registry of the prefix: a failed copy leaves every earlier file as it was
// (bytes and times), a good one leaves nothing aside, and a killed one is put
// back by the next transaction on the same folder.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "common/unique_handle.h"
#include "common/wstr.h"
#include "install/files/copy_transaction.h"
#include "install/install_test_util.h"
#include "support/file_tree.h"
#include "support/pending_renames.h"
#include "support/temp_folder.h"

namespace norvale {
namespace {

using testing_util::Exists;
using testing_util::ReadBytes;
using testing_util::WriteBytes;

// An earlier product with a user's own file beside it, and a new product that
// replaces two files, adds one in a new folder and changes a seed in place.
class CopyTransactionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_ = scratch_ / L"Vanta Security";
    ASSERT_TRUE(CreateDirectoryW(install_.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((install_ + L"\\bin").c_str(), nullptr));
    ASSERT_TRUE(WriteBytes(install_ + L"\\main.exe", "old main"));
    ASSERT_TRUE(WriteBytes(install_ + L"\\bin\\lib.dll", "old lib"));
    ASSERT_TRUE(WriteBytes(install_ + L"\\config.ini", "old config"));
    ASSERT_TRUE(WriteBytes(install_ + L"\\users-own.txt", "not the product's"));
    // Older than now, so that a rewritten file shows in its time too.
    for (const wchar_t* name : {L"\\main.exe", L"\\bin\\lib.dll", L"\\config.ini"}) {
      UniqueFile file(CreateFileW((install_ + name).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
      FILETIME old = {0x12345678, 0x01C00000};
      ASSERT_TRUE(SetFileTime(file.get(), nullptr, nullptr, &old));
    }
    ASSERT_TRUE(CreateDirectoryW(source_.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((source_ + L"\\bin").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((source_ + L"\\new").c_str(), nullptr));
    ASSERT_TRUE(WriteBytes(source_ + L"\\main.exe", "new main"));
    ASSERT_TRUE(WriteBytes(source_ + L"\\bin\\lib.dll", "new lib"));
    ASSERT_TRUE(WriteBytes(source_ + L"\\new\\added.dat", "added"));
    test::ClearPendingRenames();
  }

  // Runs the new product's copy in `transaction`; false at the first failure.
  bool CopyNewProduct(CCopyTransaction& transaction) {
    if (!transaction.Preserve(install_ + L"\\config.ini")) return false;
    if (!WriteBytes(install_ + L"\\config.ini", "new config")) return false;
    for (const wchar_t* name : {L"main.exe", L"bin\\lib.dll", L"new\\added.dat"})
      if (!transaction.InstallFile(source_ + L"\\" + name, install_ + L"\\" + name)) return false;
    return true;
  }

  std::wstring Rollback() const { return install_ + L"\\" + kRollbackFolderName; }

  test::TempFolder scratch_{L"transaction"};
  std::wstring install_;
  std::wstring source_ = scratch_ / L"extracted";
  RebootFlags flags_;
};

// What the folder holds after each way a transaction ends.
TEST_F(CopyTransactionTest, EachEndLeavesEitherTheOldOrTheNewProductWhole) {
  const test::FileTree before = test::TreeOf(install_);
  enum class End { kRollback, kKilled, kCommit };
  struct Case {
    const char* why;
    End end;
  } cases[] = {
      {"a failed copy is rolled back", End::kRollback},
      {"a killed copy is put back by the next run on the folder", End::kKilled},
      {"a good copy is kept and leaves nothing aside", End::kCommit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    {
      CCopyTransaction transaction(install_, flags_);
      ASSERT_TRUE(transaction.Begin());
      ASSERT_TRUE(CopyNewProduct(transaction));
      if (c.end == End::kRollback) transaction.Rollback();
      if (c.end == End::kCommit) transaction.Commit();
    }
    if (c.end == End::kKilled) {
      EXPECT_TRUE(Exists(Rollback()));
      EXPECT_TRUE(CCopyTransaction::RecoverInterrupted(install_));
    }
    EXPECT_FALSE(Exists(Rollback()));
    if (c.end != End::kCommit) {
      EXPECT_EQ(test::TreeDifferences(before, test::TreeOf(install_)), L"");
      continue;
    }
    EXPECT_EQ(ReadBytes(install_ + L"\\main.exe"), "new main");
    EXPECT_EQ(ReadBytes(install_ + L"\\bin\\lib.dll"), "new lib");
    EXPECT_EQ(ReadBytes(install_ + L"\\new\\added.dat"), "added");
    EXPECT_EQ(ReadBytes(install_ + L"\\config.ini"), "new config");
    EXPECT_EQ(ReadBytes(install_ + L"\\users-own.txt"), "not the product's");
    EXPECT_EQ(test::TreeOf(install_).size(), before.size() + 2);  // "new\" and its file
  }
  EXPECT_FALSE(flags_.need_reboot);
  EXPECT_TRUE(test::RecordedRenames().empty());
}

// A fresh install into a folder the run made: a rollback takes the folder and
// its parents away again; one the user had stays with what was in it.
TEST_F(CopyTransactionTest, FoldersTheRunMadeGoOnRollback) {
  const std::wstring fresh = scratch_ / L"Apps\\Norvale\\Vanta Security";
  CCopyTransaction transaction(fresh, flags_);
  ASSERT_TRUE(transaction.Begin());
  ASSERT_TRUE(transaction.Preserve(fresh + L"\\config.ini"));
  ASSERT_TRUE(WriteBytes(fresh + L"\\config.ini", "seeded"));
  ASSERT_TRUE(transaction.InstallFile(source_ + L"\\new\\added.dat", fresh + L"\\new\\added.dat"));
  transaction.Rollback();
  EXPECT_FALSE(Exists(scratch_ / L"Apps"));
  EXPECT_TRUE(Exists(scratch_ / L"extracted\\new\\added.dat"));
}

// The ways a single file fails or waits for the restart, and what a rollback
// then leaves.
TEST_F(CopyTransactionTest, FilesThatCannotBeWrittenNowFailOrWaitForTheRestart) {
  const test::FileTree before = test::TreeOf(install_);
  CCopyTransaction transaction(install_, flags_);
  ASSERT_TRUE(transaction.Begin());

  // A folder where the product has a file is never moved away.
  ASSERT_TRUE(CreateDirectoryW((source_ + L"\\users-dir").c_str(), nullptr));
  ASSERT_TRUE(WriteBytes(source_ + L"\\users-dir.txt", "file"));
  ASSERT_TRUE(CreateDirectoryW((install_ + L"\\users-dir.txt").c_str(), nullptr));
  EXPECT_FALSE(transaction.InstallFile(source_ + L"\\users-dir.txt", install_ + L"\\users-dir.txt"));
  EXPECT_TRUE(Exists(install_ + L"\\users-dir.txt\\"));

  // A target held without sharing is replaced at the restart and asks for it.
  UniqueFile held(CreateFileW((install_ + L"\\main.exe").c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held.valid());
  EXPECT_TRUE(transaction.InstallFile(source_ + L"\\main.exe", install_ + L"\\main.exe"));
  EXPECT_TRUE(flags_.need_reboot);
  ASSERT_EQ(test::RecordedRenames().size(), 1u);
  const std::wstring staged = test::RecordedRenames()[0].first.substr(4);  // after "\??\"
  EXPECT_EQ(ReadBytes(staged), "new main");

  // A missing source never counts as installed.
  EXPECT_FALSE(transaction.InstallFile(source_ + L"\\gone.dat", install_ + L"\\gone.dat"));

  // The rollback withdraws the restart's replacement with its staged file.
  transaction.Rollback();
  held.reset();
  EXPECT_TRUE(test::RecordedRenames().empty());
  EXPECT_FALSE(Exists(staged));
  RemoveDirectoryW((install_ + L"\\users-dir.txt").c_str());
  EXPECT_EQ(test::TreeDifferences(before, test::TreeOf(install_)), L"");
}

// A run killed while it wrote a journal line never began that line's step;
// the lines before it are put back.
TEST_F(CopyTransactionTest, AHalfWrittenJournalLineIsIgnored) {
  const test::FileTree before = test::TreeOf(install_);
  {
    CCopyTransaction transaction(install_, flags_);
    ASSERT_TRUE(transaction.Begin());
    ASSERT_TRUE(transaction.InstallFile(source_ + L"\\main.exe", install_ + L"\\main.exe"));
  }
  UniqueFile journal(CreateFileW((Rollback() + L"\\journal.log").c_str(), FILE_APPEND_DATA, 0,
                                 nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(journal.valid());
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(journal.get(), "F\tbin\\lib", 9, &written, nullptr));
  journal.reset();
  EXPECT_TRUE(CCopyTransaction::RecoverInterrupted(install_));
  EXPECT_EQ(test::TreeDifferences(before, test::TreeOf(install_)), L"");
}

// A journal a stranger wrote into a folder they could write: no entry may
// make the elevated installer delete, move or remove anything outside the
// install folder. Each row is one planted line; the journal is refused whole.
TEST_F(CopyTransactionTest, AJournalNamingAnythingOutsideIsRefused) {
  const std::wstring victim = scratch_ / L"victim.txt";
  ASSERT_TRUE(WriteBytes(victim, "someone else's"));
  const std::wstring outside_folder = scratch_ / L"outside";
  const std::string victim_utf8 = WideToUtf8(victim);
  const struct {
    const char* why;
    std::string line;
  } rows[] = {
      {"an added file that climbs out", "F\t..\\victim.txt\n"},
      {"an added file by absolute path", "F\t" + victim_utf8 + "\n"},
      {"a moved-aside file put back outside", "B\t1.old\t..\\victim.txt\n"},
      {"a backup name that climbs", "B\t..\\..\\victim.txt\tmain.exe\n"},
      {"a staged file outside the install folder", "S\t" + victim_utf8 + "\tmain.exe\n"},
      {"a made folder outside", "D\t..\\outside\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    ASSERT_TRUE(CreateDirectoryW(outside_folder.c_str(), nullptr) ||
                GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(CreateDirectoryW(Rollback().c_str(), nullptr) ||
                GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(WriteBytes(Rollback() + L"\\1.old", "planted"));
    ASSERT_TRUE(WriteBytes(Rollback() + L"\\journal.log", row.line));
    EXPECT_FALSE(CCopyTransaction::RecoverInterrupted(install_));
    EXPECT_EQ(ReadBytes(victim), "someone else's");
    EXPECT_TRUE(Exists(outside_folder));
    EXPECT_EQ(ReadBytes(install_ + L"\\main.exe"), "old main");
  }
}

}  // namespace
}  // namespace norvale
