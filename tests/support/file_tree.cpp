// Snapshots of a folder's files for before-and-after comparisons.
#include "support/file_tree.h"

#include "common/unique_handle.h"
#include "common/wstr.h"

namespace norvale::test {
namespace {

std::string ReadAll(const std::wstring& path) {
  // Sharing read, write and delete lets a file that another process holds open still be read; a
  // file that cannot be opened gets the marker text as its bytes.
  UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr));
  if (!file) return "<unreadable>";
  std::string bytes;
  char buffer[65536];
  DWORD got = 0;
  // Reads 64 KiB at a time until a read fails or returns nothing at the end of the file.
  while (ReadFile(file.get(), buffer, sizeof(buffer), &got, nullptr) && got > 0)
    bytes.append(buffer, got);
  return bytes;
}

void AddTree(const std::wstring& folder, const std::wstring& prefix, FileTree* tree) {
  WIN32_FIND_DATAW found;
  UniqueFind find(FindFirstFileW((folder + L"\\*").c_str(), &found));
  if (!find) return;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    TreeEntry entry;
    const std::wstring key = ToLower(prefix + name);
    // Folders keep empty bytes and a zero time, so a folder compares equal as long as its key
    // exists; its contents go in under the prefix, e.g. "Sub\a.txt" gets the key "sub\a.txt".
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      entry.folder = true;
      (*tree)[key] = entry;
      AddTree(folder + L"\\" + name, prefix + name + L"\\", tree);
      continue;
    }
    entry.bytes = ReadAll(folder + L"\\" + name);
    entry.written = found.ftLastWriteTime;
    (*tree)[key] = entry;
  } while (FindNextFileW(find.get(), &found));
}

}  // namespace

bool TreeEntry::operator==(const TreeEntry& other) const {
  return folder == other.folder && bytes == other.bytes &&
         CompareFileTime(&written, &other.written) == 0;
}

FileTree TreeOf(const std::wstring& folder) {
  FileTree tree;
  AddTree(folder, L"", &tree);
  return tree;
}

std::wstring TreeDifferences(const FileTree& before, const FileTree& after) {
  std::wstring lines;
  for (const auto& [name, entry] : before) {
    auto it = after.find(name);
    // Removed and changed entries are both listed without a marker, and the map's order puts the
    // lines in sorted key order.
    if (it == after.end() || !(it->second == entry)) lines += name + L"\n";
  }
  for (const auto& [name, entry] : after)
    if (before.find(name) == before.end()) lines += name + L" (new)\n";
  return lines;
}

}  // namespace norvale::test
