// Small file and registry helpers shared by the start-up tests.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace norvale::test {

inline std::wstring OwnExe() {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::wstring(path, n);
}

inline std::wstring BinFolder() {
  std::wstring exe = OwnExe();
  return exe.substr(0, exe.find_last_of(L'\\'));
}

inline std::wstring TempFolder() {
  wchar_t path[MAX_PATH];
  DWORD n = GetTempPathW(MAX_PATH, path);
  return std::wstring(path, n);
}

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
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0,
                    KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return sources;
  DWORD size = 0;
  DWORD type = 0;
  RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, &type, nullptr, &size);
  std::vector<wchar_t> data(size / sizeof(wchar_t) + 2, L'\0');
  if (size && RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, &type,
                               reinterpret_cast<BYTE*>(data.data()), &size) == ERROR_SUCCESS) {
    size_t count = size / sizeof(wchar_t);
    for (size_t i = 0; i < count && data[i];) {
      std::wstring source(&data[i]);
      i += source.size() + 1;
      std::wstring target(i < count ? &data[i] : L"");
      i += target.size() + 1;
      if (target.empty()) sources.push_back(source);
    }
  }
  RegCloseKey(key);
  return sources;
}

inline void ClearPendingRenames() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0,
                    KEY_SET_VALUE, &key) != ERROR_SUCCESS)
    return;
  RegDeleteValueW(key, L"PendingFileRenameOperations");
  RegCloseKey(key);
}

// "\??\" followed by the path, as the session manager records it.
inline std::wstring NtPath(const std::wstring& path) { return L"\\??\\" + path; }

}  // namespace norvale::test
