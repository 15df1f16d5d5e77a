// Folder deletion deferred to the next restart through the session manager.
#include "install/files/delayed_delete.h"

#include <windows.h>

#include "common/unique_handle.h"
#include "common/wstr.h"

namespace norvale {
namespace {

bool ScheduleOne(const std::wstring& path) {
  return MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != FALSE;
}

// A link to a folder counts as a single item: its target's entries are not ours.
bool IsDirectory(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

}  // namespace

bool ScheduleFolderDeletion(const std::wstring& path) {
  if (path.empty()) return false;
  if (!IsDirectory(path)) return ScheduleOne(path);
  bool all = true;
  WIN32_FIND_DATAW entry;
  UniqueFind find(FindFirstFileW(JoinPath(path, L"*").c_str(), &entry));
  if (find) {
    do {
      if (lstrcmpW(entry.cFileName, L".") == 0 || lstrcmpW(entry.cFileName, L"..") == 0) continue;
      all = ScheduleOne(JoinPath(path, entry.cFileName)) && all;
    } while (FindNextFileW(find.get(), &entry));
  }
  // The folder comes last so that its entries are gone when its turn comes.
  return ScheduleOne(path) && all;
}

}  // namespace norvale
