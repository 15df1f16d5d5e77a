// What a folder holds, file by file, so that a test can tell whether a run
// left it exactly as it was: bytes and last write time of every file, and
// every folder.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace norvale::test {

struct TreeEntry {
  bool folder = false;
  std::string bytes;
  FILETIME written = {};
  bool operator==(const TreeEntry& other) const;
};
// By lower-cased path relative to the folder (Windows ignores case).
using FileTree = std::map<std::wstring, TreeEntry>;

// Everything below `folder` (no trailing backslash); empty when it is missing.
FileTree TreeOf(const std::wstring& folder);

// The entries that differ between two trees, one per line; those only in
// `after` end in " (new)". Empty when the trees are the same.
std::wstring TreeDifferences(const FileTree& before, const FileTree& after);

}  // namespace norvale::test
