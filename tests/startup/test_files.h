// Small file and registry helpers shared by the start-up tests.
#pragma once

#include <windows.h>
#include <shlobj.h>

#include <optional>
#include <string>
#include <vector>

#include "common/reg_key.h"
#include "support/pending_renames.h"

namespace norvale::test {

inline bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline void WriteText(const std::wstring& path, const char* text) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, text, static_cast<DWORD>(strlen(text)), &written, nullptr);
  CloseHandle(file);
}

// The sources of PendingFileRenameOperations whose target is empty (deletions).
inline std::vector<std::wstring> PendingDeletions() {
  std::vector<std::wstring> sources;
  for (const auto& [source, target] : RecordedRenames())
    if (target.empty()) sources.push_back(source);
  return sources;
}

// The machine's common application data folder, as programs see it now.
inline std::wstring CommonAppData() {
  wchar_t path[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path);
  return path;
}

// Points the machine's "Common AppData" shell folder elsewhere, so that
// programs cannot use it; Restore (or the end of the object) puts the old
// value back, or removes the value when there was none.
class CommonAppDataRedirect {
 public:
  CommonAppDataRedirect() = default;
  CommonAppDataRedirect(const CommonAppDataRedirect&) = delete;
  CommonAppDataRedirect& operator=(const CommonAppDataRedirect&) = delete;
  ~CommonAppDataRedirect() { Restore(); }

  // The registry's result of the first step that failed, or ERROR_SUCCESS.
  LONG Point(const std::wstring& path) {
    LONG opened = key_.Open(HKEY_LOCAL_MACHINE, kShellFolders, KEY_QUERY_VALUE | KEY_SET_VALUE);
    if (opened != ERROR_SUCCESS) return opened;
    saved_ = key_.ReadString(kValue);
    changed_ = true;
    return key_.WriteString(kValue, path, REG_EXPAND_SZ);
  }

  void Restore() {
    if (!changed_) return;
    changed_ = false;
    if (saved_)
      key_.WriteString(kValue, *saved_, REG_EXPAND_SZ);
    else
      key_.DeleteValue(kValue);
  }

 private:
  static constexpr wchar_t kShellFolders[] =
      L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
  static constexpr wchar_t kValue[] = L"Common AppData";
  RegKey key_;
  std::optional<std::wstring> saved_;
  bool changed_ = false;
};

// "\??\" followed by the path, as the session manager records it.
inline std::wstring NtPath(const std::wstring& path) { return L"\\??\\" + path; }

}  // namespace norvale::test
