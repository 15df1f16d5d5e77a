// The copy as one change that can be undone, on the real file system and
// registry of the prefix: a failed copy leaves every earlier file as it was
// (bytes and times), a good one leaves nothing aside, and a killed one is put
// back by the next transaction on the same folder.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/unique_handle.h"
#include "common/wstr.h"
#include "install/files/copy_transaction.h"
#include "install/files/journal_format.h"
#include "install/files/rollback_folder.h"
#include "install/install_test_util.h"
#include "support/file_tree.h"
#include "support/pending_renames.h"
#include "support/temp_folder.h"
#include "support/unix_link.h"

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
    // Announced as the installer does, in one journal write.
    if (!transaction.AnnounceFiles({install_ + L"\\main.exe", install_ + L"\\bin\\lib.dll",
                                    install_ + L"\\new\\added.dat"}))
      return false;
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
      EXPECT_TRUE(CCopyTransaction::RecoverInterrupted(install_).whole());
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
  const std::string torn = journal::EncodeLine({journal::Kind::kFileAdded, "bin\\lib.dll", ""});
  ASSERT_TRUE(WriteFile(journal.get(), torn.data(), 9, &written, nullptr));
  journal.reset();
  const UndoResult undone = CCopyTransaction::RecoverInterrupted(install_);
  EXPECT_TRUE(undone.whole()) << WideToUtf8(undone.refusal);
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
  using journal::Kind;
  const struct {
    const char* why;
    journal::Line line;
  } rows[] = {
      {"an added file that climbs out", {Kind::kFileAdded, "..\\victim.txt", ""}},
      {"an added file by absolute path", {Kind::kFileAdded, victim_utf8, ""}},
      {"a moved-aside file put back outside", {Kind::kFileAside, "1.old", "..\\victim.txt"}},
      {"a backup name that climbs", {Kind::kFileAside, "..\\..\\victim.txt", "main.exe"}},
      {"a staged file outside the install folder", {Kind::kRestartStaged, "..\\victim.txt", "main.exe"}},
      {"a staged file by absolute path", {Kind::kRestartStaged, victim_utf8, "main.exe"}},
      {"a made folder outside", {Kind::kFolderMade, "..\\outside", ""}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    ASSERT_TRUE(CreateDirectoryW(outside_folder.c_str(), nullptr) ||
                GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(CreateDirectoryW(Rollback().c_str(), nullptr) ||
                GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(WriteBytes(Rollback() + L"\\1.old", "planted"));
    ASSERT_TRUE(WriteBytes(Rollback() + L"\\journal.log",
                           journal::EncodeVersionLine() + journal::EncodeLine(row.line)));
    EXPECT_EQ(CCopyTransaction::RecoverInterrupted(install_).outcome, UndoResult::Outcome::kRefused);
    EXPECT_EQ(ReadBytes(victim), "someone else's");
    EXPECT_TRUE(Exists(outside_folder));
    EXPECT_EQ(ReadBytes(install_ + L"\\main.exe"), "old main");
  }
}


// Begin starts only where no journal is: one left by an earlier run is never
// overwritten (nor deleted by Begin's own clean-up), while a folder of spare
// copies that wait for the restart is used again.
TEST_F(CopyTransactionTest, BeginNeverTakesTheJournalOfAnEarlierRun) {
  ASSERT_TRUE(CreateDirectoryW(Rollback().c_str(), nullptr));
  const std::string earlier =
      journal::EncodeVersionLine() + journal::EncodeLine({journal::Kind::kFileAdded, "x.dll", ""});
  ASSERT_TRUE(WriteBytes(Rollback() + L"\\journal.log", earlier));
  {
    CCopyTransaction transaction(install_, flags_);
    EXPECT_FALSE(transaction.Begin());
  }
  EXPECT_EQ(ReadBytes(Rollback() + L"\\journal.log"), earlier);

  ASSERT_TRUE(DeleteFileW((Rollback() + L"\\journal.log").c_str()));
  ASSERT_TRUE(WriteBytes(Rollback() + L"\\1.old", "a spare copy"));
  CCopyTransaction transaction(install_, flags_);
  ASSERT_TRUE(transaction.Begin());
  ASSERT_TRUE(CopyNewProduct(transaction));
  EXPECT_EQ(ReadBytes(Rollback() + L"\\1.old"), "a spare copy");
  ASSERT_TRUE(transaction.Commit());
  EXPECT_FALSE(Exists(Rollback()));
  EXPECT_EQ(ReadBytes(install_ + L"\\main.exe"), "new main");
}

// ---- durability: the order of the file operations --------------------------

std::vector<std::pair<FileStep, std::wstring>>* g_steps = nullptr;

void RecordStep(FileStep step, const std::wstring& path) {
  if (g_steps) g_steps->emplace_back(step, ToLower(path));
}

// Each change is guarded by what must be on the disk before it: the journal
// line that announces it, the flushed bytes of a copy before its final name,
// every new file before the journal's end, the end before the first backup
// goes. One row per guard; each names the first operation that ends with its
// text and the one that must come later.
TEST_F(CopyTransactionTest, EachFlushComesBeforeTheChangeItGuards) {
  std::vector<std::pair<FileStep, std::wstring>> steps;
  g_steps = &steps;
  ObserveFileSteps(&RecordStep);
  ASSERT_TRUE(WriteBytes(install_ + L"\\safemon.dll", "old monitor"));
  ASSERT_TRUE(WriteBytes(source_ + L"\\safemon.dll", "new monitor"));
  UniqueFile held;
  {
    CCopyTransaction transaction(install_, flags_);
    ASSERT_TRUE(transaction.Begin());
    ASSERT_TRUE(CopyNewProduct(transaction));
    ASSERT_TRUE(transaction.InstallFile(source_ + L"\\safemon.dll", install_ + L"\\safemon.dll"));
    // The rename of a held file fails: the new one is staged for the restart.
    held.reset(CreateFileW((install_ + L"\\users-own.txt").c_str(), GENERIC_READ, 0, nullptr,
                           OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held.valid());
    ASSERT_TRUE(transaction.InstallFile(source_ + L"\\main.exe", install_ + L"\\users-own.txt"));
    ASSERT_TRUE(transaction.Commit());
  }
  ObserveFileSteps(nullptr);
  g_steps = nullptr;
  held.reset();
  test::ClearPendingRenames();

  auto find = [&](FileStep step, const std::wstring& tail, size_t from = 0) {
    for (size_t i = from; i < steps.size(); ++i)
      if (steps[i].first == step && steps[i].second.size() >= tail.size() &&
          steps[i].second.compare(steps[i].second.size() - tail.size(), tail.size(), tail) == 0)
        return i;
    return steps.size();
  };
  // The n-th journal line of a kind.
  auto line = [&](wchar_t kind, int nth) {
    for (size_t i = 0; i < steps.size(); ++i)
      if (steps[i].first == FileStep::kJournalLine && steps[i].second == std::wstring(1, kind))
        if (nth-- == 0) return i;
    return steps.size();
  };
  const size_t end_line = line(L'e', 0);
  // A file's bytes reach the disk by its own flush or by the volume's.
  auto flushed = [&](const std::wstring& tail) {
    return std::min(find(FileStep::kFlush, tail), find(FileStep::kFlush, L"\\\\.\\c:"));
  };
  struct Row {
    const char* why;
    size_t earlier;
    size_t later;
  } rows[] = {
      {"the seed's line before its copy aside", line(L'c', 0), find(FileStep::kCopy, L"\\1.old.part")},
      {"the seed's copy flushed before it takes its name", find(FileStep::kFlush, L"\\1.old.part"),
       find(FileStep::kRename, L"\\1.old")},
      {"the moved-aside file's line before the move", line(L'b', 0),
       find(FileStep::kRename, L"\\2.old")},
      {"the new file's line before its copy", line(L'f', 0), find(FileStep::kCopy, L"\\new\\added.dat")},
      {"the never-moved file's line before its copy aside", line(L'c', 1),
       find(FileStep::kCopy, L"\\4.old.part")},
      {"its copy aside flushed before it takes its name", find(FileStep::kFlush, L"\\4.old.part"),
       find(FileStep::kRename, L"\\4.old")},
      {"its copy aside whole before the file is deleted", find(FileStep::kRename, L"\\4.old"),
       find(FileStep::kDelete, L"vanta security\\safemon.dll")},
      {"the staged file's line before the staged file is made", line(L's', 0),
       find(FileStep::kCopy, L".tmp")},
      {"the staged file flushed before the journal's end", find(FileStep::kFlush, L".tmp"), end_line},
      {"a replaced file flushed before the journal's end", flushed(L"\\main.exe"), end_line},
      {"an added file flushed before the journal's end", flushed(L"\\new\\added.dat"), end_line},
      {"a never-moved file flushed before the journal's end",
       flushed(L"vanta security\\safemon.dll"), end_line},
      {"the journal's end before a backup goes", end_line, find(FileStep::kDelete, L"\\2.old")},
      {"the backups go before the journal", find(FileStep::kDelete, L"\\2.old"),
       find(FileStep::kDelete, L"\\journal.log")},
  };
  // Every line (or batch of lines) is on the disk before anything else happens.
  for (size_t i = 0; i < steps.size(); ++i) {
    if (steps[i].first != FileStep::kJournalLine) continue;
    size_t next = i + 1;
    while (next < steps.size() && steps[next].first == FileStep::kJournalLine) ++next;
    ASSERT_LT(next, steps.size());
    EXPECT_EQ(steps[next].first, FileStep::kFlush) << "after line " << i;
    EXPECT_NE(steps[next].second.find(L"journal.log"), std::wstring::npos) << "after line " << i;
  }
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    if (row.earlier >= steps.size() || row.later >= steps.size()) {
      ADD_FAILURE() << "a step of this row never happened";
      continue;
    }
    EXPECT_LT(row.earlier, row.later);
  }
}

// ---- recovery: what a kill, a power loss or another program left -----------

// Each row leaves the rollback folder as something left it, on top of a
// killed update that moved main.exe aside as 1.old and wrote its new bytes.
// `kept` rows must not touch anything: the folder and every file stay.
TEST_F(CopyTransactionTest, RecoveryObeysOnlyAWholeJournalItCanRead) {
  using journal::Kind;
  using Outcome = UndoResult::Outcome;
  const std::string header = journal::EncodeVersionLine();
  const std::string aside = journal::EncodeLine({Kind::kFileAside, "1.old", "main.exe"});
  const std::string seed = journal::EncodeLine({Kind::kFileCopied, "2.old", "config.ini"});
  // A whole line, its checksum right, of a kind a later installer might write.
  char digits[9];
  snprintf(digits, sizeof(digits), "%08x", static_cast<unsigned>(journal::Crc32("Z\tmain.exe")));
  const std::string unknown = std::string("Z\tmain.exe\t") + digits + "\n";
  struct Row {
    const char* why;
    std::string journal;
    bool torn_seed_copy;  // the seed's copy aside cut short under its temporary name
    bool hold_journal;    // another program holds the journal without sharing
    Outcome outcome;
  } rows[] = {
      {"a whole journal is put back", header + aside, false, false, Outcome::kPutBack},
      {"a copy aside cut short leaves the seed alone", header + aside + seed, true, false,
       Outcome::kPutBack},
      {"a journal of an unknown kind is not obeyed", header + unknown + aside, false, false,
       Outcome::kRefused},
      {"a journal of another version is not obeyed", aside, false, false, Outcome::kRefused},
      {"a journal held by another program is not taken for none", header + aside, false, true,
       Outcome::kRefused},
      {"a kept run's journal is not replayed",
       header + aside + journal::EncodeLine({Kind::kCommitted, "kept", ""}), false, false,
       Outcome::kNothing},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const std::wstring folder = Rollback();
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(MoveFileW((install_ + L"\\main.exe").c_str(), (folder + L"\\1.old").c_str()));
    ASSERT_TRUE(WriteBytes(install_ + L"\\main.exe", "new main"));
    if (row.torn_seed_copy) {
      ASSERT_TRUE(WriteBytes(folder + L"\\2.old.part", "old co"));
    }
    ASSERT_TRUE(WriteBytes(folder + L"\\journal.log", row.journal));
    UniqueFile holder;
    if (row.hold_journal)
      holder.reset(CreateFileW((folder + L"\\journal.log").c_str(), GENERIC_READ, 0, nullptr,
                               OPEN_EXISTING, 0, nullptr));

    const UndoResult undone = CCopyTransaction::RecoverInterrupted(install_);
    holder.reset();
    EXPECT_EQ(undone.outcome, row.outcome);
    EXPECT_EQ(ReadBytes(install_ + L"\\config.ini"), "old config");
    switch (row.outcome) {
      case Outcome::kPutBack:
        EXPECT_EQ(ReadBytes(install_ + L"\\main.exe"), "old main");
        EXPECT_FALSE(Exists(folder));
        break;
      case Outcome::kRefused: {
        // Nothing deleted, nothing put back. A held journal stays for the
        // next run; one no run could ever read is set aside whole, so that
        // it does not fail every later run.
        EXPECT_EQ(undone.kept_as.empty(), row.hold_journal);
        const std::wstring kept = row.hold_journal ? folder : install_ + L"\\" + undone.kept_as;
        EXPECT_EQ(ReadBytes(kept + L"\\1.old"), "old main");
        EXPECT_EQ(ReadBytes(install_ + L"\\main.exe"), "new main");
        EXPECT_EQ(ReadBytes(kept + L"\\journal.log"), row.journal);
        if (!row.hold_journal) {
          EXPECT_FALSE(Exists(folder));
        }
        for (const wchar_t* name : {L"\\1.old", L"\\journal.log"}) DeleteFileW((kept + name).c_str());
        RemoveDirectoryW(kept.c_str());
        break;
      }
      default:
        // The run was kept: the new file stays and the spare copy goes.
        EXPECT_EQ(ReadBytes(install_ + L"\\main.exe"), "new main");
        EXPECT_FALSE(Exists(folder));
        break;
    }
    // Back to the earlier product for the next row.
    for (const wchar_t* name : {L"\\1.old", L"\\2.old.part", L"\\journal.log"})
      DeleteFileW((folder + name).c_str());
    RemoveDirectoryW(folder.c_str());
    ASSERT_TRUE(WriteBytes(install_ + L"\\main.exe", "old main"));
  }
}

// A rollback that cannot put a file back says which, keeps the folder and its
// journal, and the next recovery finishes it.
TEST_F(CopyTransactionTest, ARollbackSaysWhatItCouldNotPutBack) {
  const test::FileTree before = test::TreeOf(install_);
  CCopyTransaction transaction(install_, flags_);
  ASSERT_TRUE(transaction.Begin());
  ASSERT_TRUE(CopyNewProduct(transaction));
  // Something holds the new main.exe without letting it be replaced.
  UniqueFile held(CreateFileW((install_ + L"\\main.exe").c_str(), GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held.valid());
  const UndoResult undone = transaction.Rollback();
  EXPECT_EQ(undone.outcome, UndoResult::Outcome::kUnfinished);
  EXPECT_EQ(undone.not_put_back, std::vector<std::wstring>{L"main.exe"});
  EXPECT_TRUE(Exists(Rollback() + L"\\journal.log"));
  EXPECT_EQ(ReadBytes(install_ + L"\\bin\\lib.dll"), "old lib");
  held.reset();
  EXPECT_EQ(CCopyTransaction::RecoverInterrupted(install_).outcome, UndoResult::Outcome::kPutBack);
  EXPECT_EQ(test::TreeDifferences(before, test::TreeOf(install_)), L"");
}

// Links a standard user could have planted (Unix links under Wine, which it
// shows as reparse points): a rollback folder that is a link is neither read,
// nor renamed, nor followed, and a journal whose entries pass through a link
// inside the install folder is not obeyed. Nothing outside is touched.
TEST_F(CopyTransactionTest, ALinkIsNeverFollowed) {
  using journal::Kind;
  test::TempFolder outside{L"outside"};
  ASSERT_TRUE(WriteBytes(outside / L"victim.txt", "someone else's"));
  const std::string through_link =
      journal::EncodeVersionLine() +
      journal::EncodeLine({Kind::kFileAdded, "sys\\victim.txt", ""}) +
      journal::EncodeLine({Kind::kFileAside, "1.old", "sys\\planted.dll"});
  ASSERT_TRUE(WriteBytes(outside / L"journal.log", through_link));
  ASSERT_TRUE(WriteBytes(outside / L"1.old", "a stranger's library"));

  // The rollback folder itself a link to the stranger's folder.
  ASSERT_TRUE(test::MakeUnixLink(Rollback(), outside.path()));
  UndoResult undone = CCopyTransaction::RecoverInterrupted(install_);
  EXPECT_EQ(undone.outcome, UndoResult::Outcome::kRefused);
  EXPECT_TRUE(undone.kept_as.empty());
  EXPECT_NE(GetFileAttributesW(Rollback().c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
  {
    CCopyTransaction transaction(install_, flags_);
    EXPECT_FALSE(transaction.Begin());
  }
  EXPECT_EQ(ReadBytes(outside / L"victim.txt"), "someone else's");
  EXPECT_EQ(ReadBytes(outside / L"journal.log"), through_link);
  EXPECT_EQ(ReadBytes(outside / L"1.old"), "a stranger's library");
  ASSERT_TRUE(test::RemoveUnixLink(Rollback()));

  // A real rollback folder whose journal goes through a link inside.
  ASSERT_TRUE(test::MakeUnixLink(install_ + L"\\sys", outside.path()));
  ASSERT_TRUE(CreateDirectoryW(Rollback().c_str(), nullptr));
  ASSERT_TRUE(WriteBytes(Rollback() + L"\\journal.log", through_link));
  ASSERT_TRUE(WriteBytes(Rollback() + L"\\1.old", "a stranger's library"));
  undone = CCopyTransaction::RecoverInterrupted(install_);
  EXPECT_EQ(undone.outcome, UndoResult::Outcome::kRefused);
  EXPECT_NE(undone.refusal.find(L"through a link"), std::wstring::npos) << WideToUtf8(undone.refusal);
  EXPECT_EQ(ReadBytes(outside / L"victim.txt"), "someone else's");
  EXPECT_FALSE(Exists(outside / L"planted.dll"));
  EXPECT_EQ(ReadBytes(install_ + L"\\" + undone.kept_as + L"\\1.old"), "a stranger's library");
  ASSERT_TRUE(test::RemoveUnixLink(install_ + L"\\sys"));
}

// The rollback folder is trusted only as a real folder that an administrator
// made. Under Wine every file is its one user's (the account running the
// tests), so only that row is shown by real runs; the other owners are reasoned.
TEST(RollbackFolderTrust, OnlyARealFolderOfTheAdministratorsIsUsed) {
  using V = RollbackFolderVerdict;
  const struct {
    const char* why;
    RollbackFolderFacts facts;
    V verdict;
  } rows[] = {
      {"no folder", {false, false, false, FolderOwner::kUnknown, true}, V::kAbsent},
      {"a folder made by an elevated administrator",
       {true, true, false, FolderOwner::kAdministrators, true}, V::kUse},
      {"a folder made under a deployment tool", {true, true, false, FolderOwner::kSystem, true},
       V::kUse},
      {"a folder of the account that runs the installer",
       {true, true, false, FolderOwner::kInvokingUser, true}, V::kUse},
      {"a link to any folder", {true, true, true, FolderOwner::kAdministrators, true}, V::kRefuse},
      {"a file of that name", {true, false, false, FolderOwner::kAdministrators, true}, V::kRefuse},
      {"a folder a user made", {true, true, false, FolderOwner::kOther, true}, V::kRefuse},
      {"a folder whose owner cannot be read", {true, true, false, FolderOwner::kUnknown, true},
       V::kRefuse},
      {"a folder on a drive that keeps no owners", {true, true, false, FolderOwner::kUnknown, false},
       V::kUse},
      {"a link on a drive that keeps no owners", {true, true, true, FolderOwner::kUnknown, false},
       V::kRefuse},
      {"something there that cannot be looked at", {true, false, false, FolderOwner::kUnknown, true},
       V::kRefuse},
  };
  for (const auto& row : rows) EXPECT_EQ(DecideRollbackFolder(row.facts), row.verdict) << row.why;
}

}  // namespace
}  // namespace norvale
