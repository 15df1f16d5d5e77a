// The copy of the product files as one change that can be undone. Every file
// the copy adds or replaces and every folder it makes is written down in a
// journal inside the install folder, and on the disk, before it happens;
// every file it replaces is moved aside on the same volume (a rename, not a
// copy) until the run has ended well. A failed run puts the earlier files
// back; a run that was killed is put back by the next run before that one
// copies anything.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "common/unique_handle.h"
#include "install/files/install_file.h"

namespace norvale {

// The folder under the install folder that holds the journal and what was
// moved aside. The product never ships a folder of this name, so a later run
// knows what it finds there is a run's leftover, never a product file.
constexpr wchar_t kRollbackFolderName[] = L"~NorvaleRollback";

// What undoing a journal did.
struct UndoResult {
  enum class Outcome {
    kNothing,     // no earlier run's journal, or one that had been kept
    kPutBack,     // every earlier file is back and the rollback folder gone
    kUnfinished,  // some files could not be put back: the folder is kept
    kRefused,     // the folder or journal is in doubt: nothing was touched
  };
  Outcome outcome = Outcome::kNothing;
  // What could not be put back (relative to the install folder), or why the
  // journal was refused.
  std::vector<std::wstring> not_put_back;
  std::wstring refusal;
  // A real rollback folder whose journal no later run could ever obey is set
  // aside under this name (in the install folder), whole, so that the next
  // run installs over the folder; empty when it stays (a journal another
  // program holds, or a link or a stranger's folder, which is never renamed).
  std::wstring kept_as;
  bool whole() const { return outcome == Outcome::kNothing || outcome == Outcome::kPutBack; }
};

// The file operations of a transaction, in the order they happen, for a test
// that holds the order against what each flush guards. Every operation is the
// real one; the observer only hears of it once it is done.
enum class FileStep {
  kJournalLine,  // a journal line written; `path` is the line's kind
  kFlush,        // a file's bytes flushed
  kCopy,         // a file copied to `path`
  kRename,       // a file renamed to `path`
  kDelete,       // `path` deleted
};
using FileStepObserver = void (*)(FileStep step, const std::wstring& path);
// nullptr stops the notes.
void ObserveFileSteps(FileStepObserver observer);

class CCopyTransaction {
 public:
  CCopyTransaction(std::wstring install_folder, RebootFlags& flags);
  CCopyTransaction(const CCopyTransaction&) = delete;
  CCopyTransaction& operator=(const CCopyTransaction&) = delete;
  // An open transaction stays on disk: the next run puts it back.
  ~CCopyTransaction() = default;

  // Makes the install folder and opens the journal. False when the journal
  // cannot be written, or an earlier run's journal is still there (it is put
  // back first, by RecoverInterrupted); nothing has changed then.
  bool Begin();
  // Makes `folder` (below the install folder) and its missing parents.
  bool EnsureFolder(const std::wstring& folder);
  // Keeps a copy of `path` (or notes that it is new) before it is changed in
  // place, as the configuration seeds are.
  bool Preserve(const std::wstring& path);
  // Writes down, in one journal write and one flush, that each of `targets`
  // (below the install folder) is about to be added or moved aside, with the
  // name its backup will get: one flush for the whole copy instead of one a
  // file. A move announced but never made shows by its missing backup, an
  // addition never made by its missing file; both undo as nothing.
  bool AnnounceFiles(const std::vector<std::wstring>& targets);
  // Puts `source` in place of `target` (below the install folder). A target
  // in use that cannot be moved aside is replaced at the restart, as outside a
  // transaction. False when the new file could not be written or scheduled;
  // the earlier file is then still aside, to be put back by Rollback().
  bool InstallFile(const std::wstring& source, const std::wstring& target);

  // The run ended well: the new files reach the disk, the journal's end is
  // recorded and read back, and only then does what was moved aside go. False
  // when the end could not be recorded: the run must then be rolled back.
  bool Commit();
  // The run failed: what it wrote is removed, what it moved aside is put back,
  // what it scheduled for the restart is withdrawn, the folders it made are
  // removed.
  UndoResult Rollback();

  // True when an earlier run left its journal, or a rollback folder in doubt:
  // it must be undone (or refused) before this run changes anything. A folder
  // of spare copies alone is not: Begin takes it over.
  static bool HasLeftover(const std::wstring& install_folder);
  // Puts back the transaction a killed run left in `install_folder`, if any.
  static UndoResult RecoverInterrupted(const std::wstring& install_folder);

 private:
  bool Record(char kind, const std::wstring& first, const std::wstring& second = L"");
  bool WriteLines(const std::string& bytes, const std::wstring& kinds);
  std::wstring Relative(const std::wstring& path) const;
  std::wstring NextBackup();
  bool CopyAside(const std::wstring& path, const std::wstring& backup);
  bool ScheduleAtRestart(const std::wstring& source, const std::wstring& target);
  bool CopyNewFile(const std::wstring& source, const std::wstring& target);

  std::wstring install_folder_;  // with a trailing backslash
  std::wstring rollback_folder_;
  RebootFlags& flags_;
  UniqueFile journal_;
  unsigned backups_ = 0;
  std::vector<std::wstring> written_;  // new files, flushed before the end
  // Announced targets (lower case): their backup's name, empty for an addition.
  std::map<std::wstring, std::wstring> announced_;
};

}  // namespace norvale
