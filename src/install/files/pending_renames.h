// The delayed file operations Windows carries out at the next restart
// ("PendingFileRenameOperations"), and the clean-up of stale ones that an
// earlier update of the product left behind.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace norvale {

class CShell;

// (source, target); an empty target deletes the source at the restart.
using PendingRename = std::pair<std::wstring, std::wstring>;

// The value as pairs, plus whatever follows the last complete pair exactly as
// it was read: normally the list's closing zero, but also a lone source, an
// odd last byte or data after the end. Other programs own most entries, so a
// rewrite must give back every byte it did not mean to drop.
struct PendingRenameList {
  std::vector<PendingRename> pairs;
  std::string tail;
};

// Splits raw value bytes into pairs, reading until the data ends, a source is
// empty (the end of the list) or a source has no target.
PendingRenameList ParsePendingRenames(const std::string& bytes);
// The value bytes for `list`: each pair as source, zero, target, zero; then
// the tail, or the closing zero when there is no tail.
std::string BuildPendingRenames(const PendingRenameList& list);

enum class PendingReadResult { kRead, kAbsent, kFailed };
// Reads the value's bytes. kAbsent when there is none; kFailed when it cannot
// be read whole or is not REG_MULTI_SZ.
PendingReadResult ReadPendingRenames(std::string* bytes);
// Writes the list as REG_MULTI_SZ. True on success.
bool WritePendingRenames(const PendingRenameList& list);

// A rename the product's own updater left in the install folder: its source
// lies inside the folder and ends in ".cab" or ".tmp" (any case).
bool IsStaleProductRename(const std::wstring& source, const std::wstring& install_folder);

// Whether `path` opens as a plain file (not a link) that Windows places inside
// `install_folder`, links on the way followed: a name that reaches the folder
// only by its text is not enough.
bool StaleRenameResolvesInside(const std::wstring& path, const std::wstring& install_folder);

// Update mode, before the copy: drops the stale renames from the list and
// deletes their files now (scheduling what is locked), and removes the
// product's "update" folder. A value that cannot be read is left as it is.
void CleanPendingRenames(const std::wstring& install_folder, CShell& shell);

}  // namespace norvale
