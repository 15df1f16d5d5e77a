// The copy of the product files as one change that can be undone. Every file
// the copy adds or replaces and every folder it makes is written down in a
// journal inside the install folder before it happens, and every file it
// replaces is moved aside on the same volume (a rename, not a copy) until the
// run has ended well. A failed run puts the earlier files back byte for byte;
// a run that was killed is put back by the next run before that one starts.
#pragma once

#include <windows.h>

#include <string>

#include "common/unique_handle.h"
#include "install/files/install_file.h"

namespace norvale {

// The folder under the install folder that holds the journal and what was
// moved aside. The product never ships a folder of this name, so a later run
// knows what it finds there is a run's leftover, never a product file.
constexpr wchar_t kRollbackFolderName[] = L"~NorvaleRollback";

class CCopyTransaction {
 public:
  CCopyTransaction(std::wstring install_folder, RebootFlags& flags);
  CCopyTransaction(const CCopyTransaction&) = delete;
  CCopyTransaction& operator=(const CCopyTransaction&) = delete;
  // An open transaction stays on disk: the next run puts it back.
  ~CCopyTransaction() = default;

  // Puts back what a killed run left, makes the install folder and opens the
  // journal. False when the journal cannot be written; nothing has changed then.
  bool Begin();
  // Makes `folder` (below the install folder) and its missing parents.
  bool EnsureFolder(const std::wstring& folder);
  // Keeps a copy of `path` (or notes that it is new) before it is changed in
  // place, as the configuration seeds are.
  bool Preserve(const std::wstring& path);
  // Puts `source` in place of `target` (below the install folder). A target
  // in use that cannot be moved aside is replaced at the restart, as outside a
  // transaction. False when the new file could not be written or scheduled;
  // the earlier file is then still aside, to be put back by Rollback().
  bool InstallFile(const std::wstring& source, const std::wstring& target);

  // The run ended well: what was moved aside is deleted (what is in use at
  // the restart) and the journal goes.
  void Commit();
  // The run failed: what it wrote is removed, what it moved aside is put back,
  // what it scheduled for the restart is withdrawn, the folders it made are
  // removed.
  void Rollback();

  // Puts back the transaction a killed run left in `install_folder`, if any.
  // True when there was nothing to put back or everything was.
  static bool RecoverInterrupted(const std::wstring& install_folder);

 private:
  bool Record(wchar_t kind, const std::wstring& first, const std::wstring& second = L"");
  std::wstring Relative(const std::wstring& path) const;
  std::wstring NextBackup();
  bool ScheduleAtRestart(const std::wstring& source, const std::wstring& target);

  std::wstring install_folder_;  // with a trailing backslash
  std::wstring rollback_folder_;
  RebootFlags& flags_;
  UniqueFile journal_;
  unsigned backups_ = 0;
};

}  // namespace norvale
