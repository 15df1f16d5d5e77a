// Deleting a folder tree entry by entry through handles.
#include "install/files/tree_removal.h"

#include <windows.h>

#include <vector>

#include "common/handle_acts.h"
#include "common/unique_handle.h"
#include "common/wstr.h"
#include "install/files/delayed_delete.h"

namespace norvale {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The link itself, never its target; folders open too.
constexpr DWORD kOpenFlags = FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS;

UniqueFile OpenEntry(const std::wstring& path, DWORD access) {
  return UniqueFile(CreateFileW(path.c_str(), access | SYNCHRONIZE, kShareAll, nullptr,
                                OPEN_EXISTING, kOpenFlags, nullptr));
}

// The name the file system gives the object behind `file`, without "\\?\".
std::wstring FinalPath(HANDLE file) {
  const std::wstring path = FinalPathOfHandle(file);
  if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0) return L"\\" + path.substr(7);
  if (path.compare(0, 4, L"\\\\?\\") == 0) return path.substr(4);
  return path;
}

enum class EntryKind { kFile, kFolder, kForeign };

// What the handle holds: the entry at `path` itself (a file or a plain
// folder), or anything else: a link or junction, or, where the opening flag
// is not honoured (Wine follows links regardless), the target some link on
// the way led to. The name check catches both.
EntryKind KindOf(HANDLE entry, const std::wstring& path) {
  BY_HANDLE_FILE_INFORMATION info = {};
  if (!GetFileInformationByHandle(entry, &info)) return EntryKind::kForeign;
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return EntryKind::kForeign;
  // Where the system cannot name the handle (Windows XP), nothing is proven.
  if (!EqualsNoCase(FinalPath(entry), path)) return EntryKind::kForeign;
  return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::kFolder
                                                                  : EntryKind::kFile;
}

// Deletes the held entry; a read-only, hidden or system one is made plain
// first, as it refuses deletion otherwise.
bool DeleteHeld(HANDLE entry) {
  if (DeleteThroughHandle(entry)) return true;
  BY_HANDLE_FILE_INFORMATION info = {};
  if (!GetFileInformationByHandle(entry, &info)) return false;
  const DWORD stubborn = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  if ((info.dwFileAttributes & stubborn) == 0) return false;
  DWORD plain = info.dwFileAttributes & ~stubborn;
  if (plain == 0) plain = FILE_ATTRIBUTE_NORMAL;
  return SetAttributesThroughHandle(entry, plain) && DeleteThroughHandle(entry);
}

enum class Removal { kGone, kAtRestart, kStays };

// An entry that someone holds open: left to the restart where that deletion
// is allowed, once a handle proves the name is the entry itself.
Removal LeaveToRestart(const std::wstring& path) {
  if (!RestartDeletionAllowed(path, UserWritableFolders())) return Removal::kStays;
  UniqueFile entry = OpenEntry(path, FILE_READ_ATTRIBUTES);
  if (!entry || KindOf(entry.get(), path) == EntryKind::kForeign) return Removal::kStays;
  entry.reset();
  return MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) ? Removal::kAtRestart
                                                                         : Removal::kStays;
}

bool InUse(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
         error == ERROR_ACCESS_DENIED;
}

// `path` is a full name below a proved folder.
Removal RemoveEntry(const std::wstring& path) {
  UniqueFile entry = OpenEntry(path, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES |
                                         FILE_LIST_DIRECTORY);
  if (!entry) return InUse(GetLastError()) ? LeaveToRestart(path) : Removal::kStays;
  const EntryKind kind = KindOf(entry.get(), path);
  if (kind == EntryKind::kForeign) return Removal::kStays;
  bool something_stays = false;
  if (kind == EntryKind::kFolder) {
    std::vector<std::wstring> names;
    // A folder that could not be read to its end keeps what was not read.
    something_stays = !ListFolderThroughHandle(entry.get(), &names);
    for (const std::wstring& name : names)
      something_stays = RemoveEntry(JoinPath(path, name)) == Removal::kStays || something_stays;
  }
  // Deleted when the handle closes. A folder still holding entries that go
  // at the restart follows them there (scheduled after them, so that the
  // restart finds it empty); one holding an entry that stays, stays.
  if (!something_stays && DeleteHeld(entry.get())) return Removal::kGone;
  entry.reset();
  return something_stays ? Removal::kStays : LeaveToRestart(path);
}

// The full, long name of `path`, the form a handle's final name takes.
std::wstring LongName(const std::wstring& path) {
  std::wstring full(MAX_PATH, L'\0');
  DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (n == 0 || n >= full.size()) return path;
  full.resize(n);
  std::wstring long_name(MAX_PATH, L'\0');
  n = GetLongPathNameW(full.c_str(), long_name.data(), static_cast<DWORD>(long_name.size()));
  if (n == 0 || n >= long_name.size()) return full;
  long_name.resize(n);
  return long_name;
}

}  // namespace

bool RemoveTreeThroughHandles(const std::wstring& folder) {
  if (folder.empty()) return false;
  std::wstring path = LongName(folder);
  while (path.size() > 3 && path.back() == L'\\') path.pop_back();
  if (RemoveEntry(path) != Removal::kGone) return false;
  return GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES;
}

}  // namespace norvale
