// Folder helpers.
#include "common/folders.h"

#include <windows.h>
#include <shlobj.h>

#include "common/os_facts.h"
#include "common/unique_handle.h"
#include "common/wstr.h"

namespace norvale {

bool IsDirectory(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  // INVALID_FILE_ATTRIBUTES covers a missing path and a failed query alike, so both read as "not a
  // directory".
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFile(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  // A failed query also gives false here, so false does not prove the path is free.
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool CreateFolderTree(const std::wstring& folder) {
  std::wstring path = folder;
  while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  if (path.empty()) return false;
  if (IsDirectory(path)) return true;
  // The result of this call is ignored; success is judged by checking again, so a folder that
  // another process made meanwhile still counts.
  SHCreateDirectoryExW(nullptr, path.c_str(), nullptr);
  return IsDirectory(path);
}

std::wstring DefaultInstallFolder() {
  // The WOW64 fact rather than IsOS(OS_WOW6432): Windows XP's shlwapi exports
  // IsOS by ordinal only, and a by-name import would keep the program from loading.
  int folder = CurrentOsFacts().wow64 ? CSIDL_PROGRAM_FILESX86 : CSIDL_PROGRAM_FILES;
  wchar_t path[MAX_PATH] = {};
  // On failure the caller gets an empty string rather than a partial path.
  if (FAILED(SHGetFolderPathW(nullptr, folder, nullptr, SHGFP_TYPE_CURRENT, path))) return {};
  return JoinPath(path, L"Norvale\\Vanta Security");
}

bool ReadFileBytes(const std::wstring& path, std::string* bytes) {
  UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  LARGE_INTEGER size = {};
  // The 64 MiB cap also keeps the size within a DWORD for the single ReadFile below.
  if (!GetFileSizeEx(file.get(), &size) || size.QuadPart > 64 * 1024 * 1024) return false;
  bytes->resize(static_cast<size_t>(size.QuadPart));
  DWORD read = 0;
  // An empty file is returned as success without a read; otherwise a short read counts as failure.
  return bytes->empty() ||
         (ReadFile(file.get(), bytes->data(), static_cast<DWORD>(bytes->size()), &read, nullptr) &&
          read == bytes->size());
}

}  // namespace norvale
