// CShell's deletion of single items and folder trees.
#include "install/script/script_engine.h"

#include <windows.h>

#include "common/unique_handle.h"

namespace norvale {
namespace {

bool IsFolder(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsReparsePoint(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool RemoveItem(const std::wstring& path) {
  return IsFolder(path) ? RemoveDirectoryW(path.c_str()) != 0 : DeleteFileW(path.c_str()) != 0;
}

}  // namespace

bool CShell::DeleteItem(const std::wstring& path, bool delay_if_locked) {
  if (DeleteFileW(path.c_str())) return true;
  if (RemoveItem(path)) return true;
  // A read-only or hidden item refuses deletion until its attributes are plain.
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (RemoveItem(path)) return true;
  if (delay_if_locked) {
    MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  } else {
    leftovers_.push_back(path);
    has_leftovers_ = true;
  }
  return false;
}

bool CShell::DeleteTree(const std::wstring& folder, bool delay_if_locked) {
  if (folder.empty() || folder.size() >= MAX_PATH) return false;
  std::wstring self = folder;
  while (self.size() > 3 && (self.back() == L'\\' || self.back() == L'/')) self.pop_back();
  // A link given as the folder is removed as a link: what it points to is
  // someone else's.
  if (IsReparsePoint(self)) {
    DeleteItem(self, delay_if_locked);
    return true;
  }
  std::wstring base = folder;
  if (base.back() != L'\\' && base.back() != L'/') base += L'\\';
  WIN32_FIND_DATAW found;
  UniqueFind find(FindFirstFileW((base + L"*").c_str(), &found));
  if (find) {
    do {
      std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring path = base + name;
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
          (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        DeleteTree(path, delay_if_locked);
      } else {
        DeleteItem(path, delay_if_locked);
      }
    } while (FindNextFileW(find.get(), &found));
  }
  // Deleting a folder scheduled earlier than its files would fail at boot:
  // the pending list keeps this order (files first, then the folder).
  DeleteItem(self, delay_if_locked);
  return true;
}

}  // namespace norvale
