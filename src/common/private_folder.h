// Folders the installer makes for its own work while it runs elevated under
// parents that other accounts (or the same user's unelevated programs) may
// write to: each one is new, made by this call, and closed to everyone but
// the system, the administrators and, for a process without administrator
// rights, the running user.
#pragma once

#include <functional>
#include <string>

namespace norvale {

// The access list every such folder gets, as security descriptor text:
// protected (nothing inherited from the parent), full access for SYSTEM and
// Administrators, and for `user_sid` when it is not empty; inherited by the
// folder's files and sub-folders.
std::wstring PrivateFolderSddl(const std::wstring& user_sid);

// The text for this process: the running user is added only when the token
// holds no enabled Administrators group.
std::wstring PrivateFolderSddlForProcess();

// Creates `folder` (its parent must exist) with that access list. Fails, and
// leaves everything as it was, when anything already has that name: a
// folder, a file or a link planted there by someone else.
bool CreatePrivateFolder(const std::wstring& folder);

// Creates a new private folder under `parent`, named by `name_for(attempt)`
// with attempt 0, 1, 2 ... while the name is taken. The full path (no
// trailing backslash), or empty when the folder could not be made.
std::wstring CreateFreshPrivateFolder(const std::wstring& parent,
                                      const std::function<std::wstring(int attempt)>& name_for);

// A number no one outside this process can predict, for the names of retries
// after a planted name (0 to INT_MAX).
int UnpredictableNumber();

}  // namespace norvale
