// Proof that a file the elevated run is about to start or load is the one it
// means: the file this run installed (the same bytes as its extracted payload
// copy) or, for the earlier product's programs used before the copy, a file
// the product vouches for. The proof holds the file open, sharing reads only,
// from the check to the use: nobody can write, rename or delete it in between,
// so the path started or loaded is still the file that was checked. Windows'
// loader and process creation open an image for reading and executing, which
// that share mode allows.
#pragma once

#include <windows.h>

#include <string>

#include "common/unique_handle.h"
#include "install/files/pending_renames.h"

namespace norvale {

// The extraction folder of the running install (empty: none), whose files are
// the bytes this run installed. Set once the copy is done.
void SetRunPayloadFolder(const std::wstring& extraction_folder);
std::wstring RunPayloadFolder();

enum class FileProof {
  kProven,             // held; this run's bytes, or vouched for where no payload is compared
  kMissing,            // cannot be opened sharing reads only (absent, or someone writes it)
  kAwaitsReplacement,  // its replacement (or deletion) waits for the restart
  kNotThisRun,         // other bytes than this run's payload copy, or no payload copy
  kUntrusted,          // the product does not vouch for it
};

// True when `list` puts another file at `path` at the restart, or deletes it
// then: the file there now is not the one that will stay. Targets and sources
// are compared as Windows compares names, without the "\??\" prefix and the
// "!" that asks for replacing.
bool ReplacementPending(const PendingRenameList& list, const std::wstring& path);

// A short description of a proof for the log.
const wchar_t* DescribeProof(FileProof proof);

// The held file. Moving it keeps the hold; releasing or destroying it ends it.
class CHeldInstalledFile {
 public:
  // This run's file at `path`: held, not waiting for its restart-time
  // replacement, and the same bytes as `payload_copy`.
  FileProof ProveThisRun(const std::wstring& path, const std::wstring& payload_copy);
  // A file of the earlier product, used before the copy: held, not waiting for
  // a replacement, and vouched for by the product's trust check.
  FileProof ProveEarlier(const std::wstring& path);
  bool held() const { return file_.valid(); }
  void Release() { file_.reset(); }

 private:
  FileProof Hold(const std::wstring& path);
  UniqueFile file_;
};

// Logs a proof that failed (under `area`, with `path`) and notes a file that
// waits for its replacement for the run's result. True for kProven.
bool AcceptProof(const char* area, const std::wstring& path, FileProof proof);
// How many times a file this process meant to run or load waited for its
// restart-time replacement (and so was not used); a run compares the count
// before and after its steps.
unsigned FilesAwaitingRestart();

// This run's file `relative` under `install_folder`. With a payload folder
// set (a real run), it must be the same bytes as its payload copy; without
// one (a step run on its own), the product's trust check stands in.
FileProof ProveInstalledFile(const std::wstring& install_folder, const std::wstring& relative,
                             CHeldInstalledFile& held);

// The check added to every product library the process loads from the
// product folder (productlib/held_product_file.h): the held file must not
// wait for its restart-time replacement and, once this run's copy is done,
// must be this run's bytes where the run installed it. Logged under
// "productlib"; a file waiting for its replacement counts as awaiting the
// restart.
bool CheckHeldProductFile(const std::wstring& path, HANDLE held);
// Start-up makes that check the one every product file load goes through.
void UseInstalledFileProofForProductFiles();

}  // namespace norvale
