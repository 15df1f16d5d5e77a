// Deletion of a folder's entries and the folder itself at the next restart of
// Windows, for files that stay in use until this process ends.
#pragma once

#include <string>
#include <vector>

namespace norvale {

// When `path` is not an existing directory it alone is scheduled; otherwise its
// direct entries (files and sub-folders, not recursive) and then the folder.
// Returns false when any scheduling request failed; nothing is deleted at once.
// Nothing is scheduled (false) for a path RestartDeletionAllowed refuses: the
// workspace in the user's temporary folder is then left there, for the
// user's own clean-up of that folder, as any program's leftovers are.
bool ScheduleFolderDeletion(const std::wstring& path);

// Whether the elevated run may ask Windows to delete `path` at the restart:
// not when it lies in (or is) one of `user_writable` folders. Before the
// restart a user who can write there can swap a folder on the way for a link,
// and the session manager, running as the system, deletes wherever the link
// points. Names are compared without case, by whole folder names.
bool RestartDeletionAllowed(const std::wstring& path, const std::vector<std::wstring>& user_writable);

// The folders of this process that the user it runs for can write: the
// temporary folders (%TEMP%, %TMP%, GetTempPath) and the user's profile.
std::vector<std::wstring> UserWritableFolders();

}  // namespace norvale
