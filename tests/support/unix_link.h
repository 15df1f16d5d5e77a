// Links made the way a standard user makes a junction: under Wine a Unix
// symbolic link in the prefix's drive is what Windows calls a reparse point
// (Wine's CreateSymbolicLinkW makes nothing), so the link is made by the
// system's own `ln`.
#pragma once

#include <string>

namespace norvale::test {

// Makes `link` (which must not exist; its parent must) point at the folder or
// file `target`. True once the link is there (one to a folder shows as a
// reparse point; Wine shows one to a file as that file).
bool MakeUnixLink(const std::wstring& link, const std::wstring& target);

// Removes the link itself, never what it points at (Wine's RemoveDirectoryW
// on such a link removes the target folder).
bool RemoveUnixLink(const std::wstring& link);

}  // namespace norvale::test
