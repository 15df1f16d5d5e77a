// Reading, rewriting and cleaning the session manager's pending renames.
#include "install/files/pending_renames.h"

#include <windows.h>

#include <cstring>

#include "common/handle_acts.h"
#include "common/reg_key.h"
#include "common/unique_handle.h"
#include "common/wstr.h"
#include "install/procedure/install_steps.h"
#include "install/script/script_engine.h"

namespace norvale {
namespace {

constexpr wchar_t kSessionManager[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr wchar_t kValueName[] = L"PendingFileRenameOperations";
constexpr wchar_t kNtPrefix[] = L"\\??\\";

std::wstring Upper(std::wstring text) {
  if (!text.empty()) CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

bool EndsWith(const std::wstring& text, const wchar_t* suffix) {
  size_t n = wcslen(suffix);
  return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

UniqueFile OpenItem(const std::wstring& path, DWORD access, DWORD flags) {
  return UniqueFile(CreateFileW(path.c_str(), access,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr));
}

// Whether the open `item` is a plain file that Windows places inside `folder`.
bool HandleInside(HANDLE item, const std::wstring& folder) {
  BY_HANDLE_FILE_INFORMATION info = {};
  if (!GetFileInformationByHandle(item, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)))
    return false;
  UniqueFile root = OpenItem(folder, FILE_READ_ATTRIBUTES, 0);
  if (!root) return false;
  const std::wstring inner = FinalPathOfHandle(item), outer = FinalPathOfHandle(root.get());
  return !outer.empty() && inner.size() > outer.size() + 1 && inner[outer.size()] == L'\\' &&
         EqualsNoCase(inner.substr(0, outer.size()), outer);
}

}  // namespace

bool StaleRenameResolvesInside(const std::wstring& path, const std::wstring& install_folder) {
  UniqueFile item = OpenItem(path, FILE_READ_ATTRIBUTES, FILE_FLAG_OPEN_REPARSE_POINT);
  return item && HandleInside(item.get(), install_folder);
}

PendingReadResult ReadPendingRenames(std::string* bytes) {
  bytes->clear();
  RegKey key;
  LONG error = key.Open(HKEY_LOCAL_MACHINE, kSessionManager, KEY_QUERY_VALUE);
  if (error == ERROR_FILE_NOT_FOUND) return PendingReadResult::kAbsent;
  if (error != ERROR_SUCCESS) return PendingReadResult::kFailed;
  DWORD type = 0, size = 0;
  error = RegQueryValueExW(key.get(), kValueName, nullptr, &type, nullptr, &size);
  if (error == ERROR_FILE_NOT_FOUND) return PendingReadResult::kAbsent;
  if (error != ERROR_SUCCESS || type != REG_MULTI_SZ) return PendingReadResult::kFailed;
  if (size == 0) return PendingReadResult::kRead;
  std::string data(size, '\0');
  DWORD read = size;
  // A value that grew in between is not read whole: better untouched than cut.
  error = RegQueryValueExW(key.get(), kValueName, nullptr, &type,
                           reinterpret_cast<BYTE*>(data.data()), &read);
  if (error != ERROR_SUCCESS || type != REG_MULTI_SZ || read > size) return PendingReadResult::kFailed;
  // An odd size loses its last byte: kept, the stray byte would
  // shift every pair written after it by half a character.
  data.resize(read & ~static_cast<DWORD>(1));
  *bytes = std::move(data);
  return PendingReadResult::kRead;
}

bool WritePendingRenames(const PendingRenameList& list) {
  RegKey key;
  if (key.Open(HKEY_LOCAL_MACHINE, kSessionManager, KEY_SET_VALUE) != ERROR_SUCCESS) return false;
  std::string value = BuildPendingRenames(list);
  return key.WriteBinary(kValueName, value.data(), static_cast<DWORD>(value.size()),
                         REG_MULTI_SZ) == ERROR_SUCCESS;
}

bool IsStaleProductRename(const std::wstring& source, const std::wstring& install_folder) {
  std::wstring folder = install_folder;
  while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  if (folder.empty()) return false;
  // The separator keeps "C:\Apps2" from counting as inside "C:\Apps".
  std::wstring prefix = Upper(kNtPrefix + folder + L"\\");
  std::wstring upper = Upper(source);
  if (upper.compare(0, prefix.size(), prefix) != 0) return false;
  // Matched as a path, not as text: "<folder>\..\..\victim\x.tmp" starts with
  // the folder's name but lies outside it. A rest that climbs (or names a
  // drive or stream) is never the product's; "." parts stay inside.
  if (!IsContainedRelativePath(upper.substr(prefix.size()))) return false;
  return EndsWith(upper, L".CAB") || EndsWith(upper, L".TMP");
}

void CleanPendingRenames(const std::wstring& install_folder, CShell& shell) {
  if (install_folder.empty()) return;
  std::vector<std::wstring> removals;
  std::string bytes;
  PendingReadResult read = ReadPendingRenames(&bytes);
  if (read != PendingReadResult::kFailed) {
    PendingRenameList list = ParsePendingRenames(bytes);
    PendingRenameList kept;
    kept.tail = std::move(list.tail);
    for (PendingRename& pair : list.pairs) {
      // Matched by name, then by where Windows places the file: a link on
      // the way would carry the deletion outside. An entry that cannot be
      // placed (a short name, a missing file) stays as it was.
      if (IsStaleProductRename(pair.first, install_folder) &&
          StaleRenameResolvesInside(pair.first.substr(4), install_folder))
        removals.push_back(std::move(pair.first));
      else
        kept.pairs.push_back(std::move(pair));
    }
    WritePendingRenames(kept);
  }
  shell.DeleteTree(JoinPath(install_folder, L"update"), false);
  for (std::wstring& path : removals) {
    path.erase(0, 4);  // the "\\??\\" every matched name starts with
    // Deleted through the handle that was placed inside the folder; only a
    // file in use is left to the shell, which schedules it for the restart.
    UniqueFile item = OpenItem(path, DELETE | FILE_READ_ATTRIBUTES, FILE_FLAG_OPEN_REPARSE_POINT);
    if (item) {
      if (!HandleInside(item.get(), install_folder)) continue;
      if (DeleteThroughHandle(item.get())) continue;
      item.reset();  // a running image: its deletion waits for the restart
    } else if (GetLastError() != ERROR_SHARING_VIOLATION) {
      continue;
    }
    shell.DeleteItem(path, true);
  }
}

}  // namespace norvale
