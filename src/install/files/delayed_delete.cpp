// Folder deletion deferred to the next restart through the session manager.
#include "install/files/delayed_delete.h"

#include <windows.h>
#include <shlobj.h>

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

bool RestartDeletionAllowed(const std::wstring& path, const std::vector<std::wstring>& user_writable) {
  if (path.empty()) return false;
  // A relative name or one with climbing parts cannot be placed: refused.
  if (path.size() < 3 || path[1] != L':' || path[2] != L'\\' ||
      path.find(L"\\..") != std::wstring::npos || path.find(L"\\.\\") != std::wstring::npos)
    return false;
  for (std::wstring folder : user_writable) {
    while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
    if (folder.empty()) continue;
    if (path.size() < folder.size() || !EqualsNoCase(path.substr(0, folder.size()), folder)) continue;
    if (path.size() == folder.size() || path[folder.size()] == L'\\') return false;
  }
  return true;
}

std::vector<std::wstring> UserWritableFolders() {
  std::vector<std::wstring> folders;
  for (const wchar_t* name : {L"TEMP", L"TMP", L"USERPROFILE"}) {
    wchar_t value[MAX_PATH] = {};
    DWORD n = GetEnvironmentVariableW(name, value, MAX_PATH);
    if (n > 0 && n < MAX_PATH) folders.emplace_back(value);
  }
  wchar_t temp[MAX_PATH + 1] = {};
  DWORD n = GetTempPathW(MAX_PATH + 1, temp);
  if (n > 0 && n <= MAX_PATH) folders.emplace_back(temp);
  wchar_t profile[MAX_PATH] = {};
  if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PROFILE, nullptr, SHGFP_TYPE_CURRENT, profile)))
    folders.emplace_back(profile);
  return folders;
}

bool ScheduleFolderDeletion(const std::wstring& path) {
  if (!RestartDeletionAllowed(path, UserWritableFolders())) return false;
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
