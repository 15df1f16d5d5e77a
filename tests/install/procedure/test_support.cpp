// Helpers shared by the install procedure tests.
#include "install/procedure/test_support.h"

#include <shlobj.h>

#include <algorithm>
#include <cwctype>

#include "common/reg_key.h"
#include "common/unique_handle.h"
#include "common/wstr.h"
#include "support/test_paths.h"

namespace norvale::test {

// The name joins TempPath(), the tag, the process id and a counter that InterlockedIncrement
// raises on every call. Two calls in one process, or two test processes running at the same time,
// therefore get different folders. For example, tag L"copy" in process 4120 gives
// "installproc_copy_4120_1\" and then "installproc_copy_4120_2\". SHCreateDirectoryExW also
// creates missing parents, and its result is not checked.
std::wstring NewScratchFolder(const wchar_t* tag) {
  static LONG counter = 0;
  std::wstring folder = FormatW(L"%sinstallproc_%s_%lu_%ld\\", TempPath().c_str(), tag,
                                GetCurrentProcessId(), InterlockedIncrement(&counter));
  SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
  return folder;
}

bool ReadWholeFile(const std::wstring& path, std::string* bytes) {
  // Read, write and delete sharing let this open a file that another handle still holds open. The
  // result is false if the open, the size query or the read fails.
  UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr));
  if (!file) return false;
  LARGE_INTEGER size = {};
  if (!GetFileSizeEx(file.get(), &size)) return false;
  bytes->resize(static_cast<size_t>(size.QuadPart));
  DWORD read = 0;
  // The buffer has already been resized, so an empty file gives true with an empty string, and
  // ReadFile is not called for zero bytes.
  if (size.QuadPart == 0) return true;
  // A short read counts as failure, so a caller gets either the whole file or false.
  return ReadFile(file.get(), bytes->data(), static_cast<DWORD>(bytes->size()), &read, nullptr) &&
         read == bytes->size();
}

bool WriteWholeFile(const std::wstring& path, const std::string& bytes) {
  // Parent folders are created first, so a test can write at any depth. CREATE_ALWAYS replaces an
  // existing file, and share mode 0 keeps other handles out while the file is written.
  SHCreateDirectoryExW(nullptr, FolderOf(path).c_str(), nullptr);
  UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  DWORD written = 0;
  return WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                   nullptr) &&
         written == bytes.size();
}

bool FileExists(const std::wstring& path) {
  // A missing path fails both this check and FolderExists, so neither function is the other's
  // negation.
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool FolderExists(const std::wstring& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::vector<std::wstring> ProductArchiveFiles() {
  std::string text;
  std::vector<std::wstring> files;
  // If the list cannot be read, the result is an empty vector rather than an error.
  if (!ReadWholeFile(BinFile(L"product_files.txt"), &text)) return files;
  // Lines are split on LF only. Trailing CR and spaces are then trimmed, so CRLF files work, and
  // blank lines are skipped. Leading spaces are kept.
  for (const std::wstring& line : Split(Utf8ToWide(text), L'\n')) {
    std::wstring entry = line;
    while (!entry.empty() && (entry.back() == L'\r' || entry.back() == L' ')) entry.pop_back();
    if (!entry.empty()) files.push_back(entry);
  }
  return files;
}

namespace {
// "!" before a target marks a replacement of an existing file.
std::wstring StripNtPrefix(std::wstring path) {
  if (!path.empty() && path[0] == L'!') path.erase(0, 1);
  if (path.rfind(L"\\??\\", 0) == 0) path.erase(0, 4);
  return path;
}
}  // namespace

std::vector<std::pair<std::wstring, std::wstring>> PendingRenames() {
  std::vector<std::pair<std::wstring, std::wstring>> pairs;
  // Each side of each recorded pair goes through StripNtPrefix, so tests can compare against plain
  // paths, and an empty string stays empty.
  for (const auto& [source, target] : RecordedRenames())
    pairs.emplace_back(StripNtPrefix(source), StripNtPrefix(target));
  return pairs;
}

std::wstring Lower(std::wstring s) {
  // Each wchar_t is lowered on its own with towlower.
  std::transform(s.begin(), s.end(), s.begin(), [](wchar_t c) { return std::towlower(c); });
  return s;
}

bool RecordInstalledProduct(const std::wstring& install_folder) {
  RegKey app_paths;
  // This writes under HKEY_LOCAL_MACHINE, so it needs rights to write there. It returns true only
  // when both the key creation and the "Path" write succeed.
  return app_paths.Create(HKEY_LOCAL_MACHINE,
                          L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\VIRiziRozo.exe",
                          KEY_WRITE) == ERROR_SUCCESS &&
         app_paths.WriteString(L"Path", install_folder) == ERROR_SUCCESS;
}

std::vector<std::wstring> FilesBelow(const std::wstring& folder, const std::wstring& prefix) {
  std::vector<std::wstring> files;
  WIN32_FIND_DATAW found;
  // "\*" matches every entry. A missing folder makes FindFirstFileW fail, so the result is an
  // empty list.
  UniqueFind find(FindFirstFileW((folder + L"\\*").c_str(), &found));
  if (!find) return files;
  do {
    const std::wstring name = found.cFileName;
    // Skipping "." and ".." keeps the recursion from revisiting the same folder or its parent
    // forever.
    if (name == L"." || name == L"..") continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // Each level adds the folder name and a backslash to the prefix. For example, "C:\s" holding
      // "a.txt" and "bin\b.dll" gives "a.txt" and "bin\b.dll". The order follows FindNextFileW.
      for (const std::wstring& below : FilesBelow(folder + L"\\" + name, prefix + name + L"\\"))
        files.push_back(below);
    } else {
      files.push_back(prefix + name);
    }
  } while (FindNextFileW(find.get(), &found));
  return files;
}

}  // namespace norvale::test
