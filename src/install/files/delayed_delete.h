// Deletion of a folder's entries and the folder itself at the next restart of
// Windows, for files that stay in use until this process ends.
#pragma once

#include <string>

namespace norvale {

// When `path` is not an existing directory it alone is scheduled; otherwise its
// direct entries (files and sub-folders, not recursive) and then the folder.
// Returns false when any scheduling request failed; nothing is deleted at once.
bool ScheduleFolderDeletion(const std::wstring& path);

}  // namespace norvale
