// Removal of a folder tree that a less-privileged user can reach, through
// handles: every entry is opened without following a link and proved to be
// the entry at its own name before it is deleted through that handle.
#pragma once

#include <string>

namespace norvale {

// Deletes the folder `folder` and everything in it. Links (and any entry whose
// handle turns out to hold something other than the entry at its own name)
// are left in place, and nothing they point to is touched; a folder holding
// one stays. An entry in use is scheduled for deletion at the restart only
// where RestartDeletionAllowed permits. True when the folder is gone.
bool RemoveTreeThroughHandles(const std::wstring& folder);

}  // namespace norvale
