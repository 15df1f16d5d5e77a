// The rollback folder's trust decision and the link checks of journal paths.
#include "install/files/rollback_folder.h"

#include "common/handle_acts.h"
#include "common/os_facts.h"
#include "common/unique_handle.h"
#include "common/wstr.h"
#include "install/files/folder_access.h"

namespace norvale {
namespace {

// Opens a file or folder itself, never what a link points at.
UniqueFile OpenItself(const std::wstring& path) {
  return UniqueFile(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES | READ_CONTROL,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

// The final path of an open handle, lower case, where Windows can tell it.
bool FinalPathOf(HANDLE handle, std::wstring* path) {
  if (!CurrentOsFacts().final_path_by_handle) return false;
  *path = ToLower(FinalPathOfHandle(handle));
  return !path->empty();
}

}  // namespace

RollbackFolderVerdict DecideRollbackFolder(const RollbackFolderFacts& facts) {
  if (!facts.exists) return RollbackFolderVerdict::kAbsent;
  if (facts.is_reparse_point || !facts.is_directory) return RollbackFolderVerdict::kRefuse;
  switch (facts.owner) {
    case FolderOwner::kAdministrators:
    case FolderOwner::kSystem:
    case FolderOwner::kInvokingUser:
      return RollbackFolderVerdict::kUse;
    case FolderOwner::kOther:
      return facts.volume_keeps_owners ? RollbackFolderVerdict::kRefuse : RollbackFolderVerdict::kUse;
    case FolderOwner::kUnknown:
      return facts.volume_keeps_owners ? RollbackFolderVerdict::kRefuse : RollbackFolderVerdict::kUse;
  }
  return RollbackFolderVerdict::kRefuse;
}

RollbackFolderFacts ReadRollbackFolderFacts(const std::wstring& folder) {
  RollbackFolderFacts facts;
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    // Only a plain "not there" is absence; any other answer is a doubt.
    facts.exists = error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
    return facts;
  }
  facts.exists = true;
  facts.is_reparse_point = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  facts.is_directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  UniqueFile handle = OpenItself(folder);
  if (!handle) return facts;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(handle.get(), &info)) {
    facts.is_reparse_point |= (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    facts.is_directory = facts.is_directory && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  }
  facts.owner = OwnerOf(handle.get());
  facts.volume_keeps_owners = VolumeKeepsAccessLists(folder);
  return facts;
}

bool IsPlainPathBelow(const std::wstring& root, const std::wstring& relative) {
  UniqueFile root_handle = OpenItself(root);
  if (!root_handle) return false;
  std::wstring root_final;
  const bool can_resolve = FinalPathOf(root_handle.get(), &root_final);
  if (can_resolve && root_final.back() != L'\\') root_final += L'\\';
  std::wstring path = root.substr(0, root.size() - 1);
  size_t start = 0;
  while (start < relative.size()) {
    size_t end = relative.find(L'\\', start);
    if (end == std::wstring::npos) end = relative.size();
    path += L'\\';
    path.append(relative, start, end - start);
    start = end + 1;
    // By name as well as by handle: a file system may show a link by one
    // and not the other.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
      return false;
    UniqueFile part = OpenItself(path);
    if (!part) {
      const DWORD error = GetLastError();
      // What is not there cannot lead anywhere; any other refusal is a doubt.
      return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(part.get(), &info)) return false;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return false;
    std::wstring final_path;
    if (can_resolve && (!FinalPathOf(part.get(), &final_path) ||
                        final_path.compare(0, root_final.size(), root_final) != 0))
      return false;
  }
  return true;
}

}  // namespace norvale
