// Helpers shared by the install procedure tests.
#include "installproc/test_support.h"

#include <shlobj.h>

#include <algorithm>
#include <cwctype>

#include "common/unique_handle.h"
#include "common/wstr.h"

namespace norvale::test {

// Yields the running executable's folder with a trailing backslash, so callers append a bare file
// name, as ProductArchiveFiles does.
std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder = FolderOf(path);
  return folder + L"\\";
}

// Each call names a new folder under the temp path, which GetTempPathW ends with a backslash. The
// process id and interlocked counter keep names apart across processes and calls: the second call
// with tag x in process 1234 gives installproc_x_1234_2\. The path is returned even if creation
// fails.
std::wstring NewScratchFolder(const wchar_t* tag) {
  static LONG counter = 0;
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  std::wstring folder = FormatW(L"%sinstallproc_%s_%lu_%ld\\", temp, tag, GetCurrentProcessId(),
                                InterlockedIncrement(&counter));
  SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
  return folder;
}

bool ReadWholeFile(const std::wstring& path, std::string* bytes) {
  // Sharing read, write and delete lets the test read a file another process still holds open.
  UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr));
  if (!file) return false;
  LARGE_INTEGER size = {};
  if (!GetFileSizeEx(file.get(), &size)) return false;
  bytes->resize(static_cast<size_t>(size.QuadPart));
  DWORD read = 0;
  // An empty file succeeds with an empty buffer and no ReadFile call; a short read fails.
  if (size.QuadPart == 0) return true;
  return ReadFile(file.get(), bytes->data(), static_cast<DWORD>(bytes->size()), &read, nullptr) &&
         read == bytes->size();
}

bool WriteWholeFile(const std::wstring& path, const std::string& bytes) {
  // Parent folders are made first so a path in a new folder can be written; CREATE_ALWAYS then
  // truncates any existing file.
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
  DWORD a = GetFileAttributesW(path.c_str());
  // False for a folder, as FolderExists is false for a file; both are false for a missing path.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool FolderExists(const std::wstring& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::vector<std::wstring> ProductArchiveFiles() {
  std::string text;
  std::vector<std::wstring> files;
  // A missing or unreadable list yields an empty result.
  if (!ReadWholeFile(ProgramFolder() + L"product_files.txt", &text)) return files;
  // One entry per line; trailing CR and spaces are trimmed so CRLF lists work, and blank lines are
  // dropped.
  for (const std::wstring& line : Split(Utf8ToWide(text), L'\n')) {
    std::wstring entry = line;
    while (!entry.empty() && (entry.back() == L'\r' || entry.back() == L' ')) entry.pop_back();
    if (!entry.empty()) files.push_back(entry);
  }
  return files;
}

namespace {
constexpr wchar_t kSessionManager[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr wchar_t kPendingValue[] = L"PendingFileRenameOperations";

// "!" before a target marks a replacement of an existing file.
std::wstring StripNtPrefix(std::wstring path) {
  if (!path.empty() && path[0] == L'!') path.erase(0, 1);
  if (path.rfind(L"\\??\\", 0) == 0) path.erase(0, 4);
  return path;
}
}  // namespace

std::vector<std::pair<std::wstring, std::wstring>> PendingRenames() {
  std::vector<std::pair<std::wstring, std::wstring>> pairs;
  UniqueHkey key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_QUERY_VALUE, key.put()) !=
      ERROR_SUCCESS)
    return pairs;
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(key.get(), kPendingValue, nullptr, &type, nullptr, &size) !=
          ERROR_SUCCESS ||
      type != REG_MULTI_SZ)
    return pairs;
  // Two spare characters beyond the reported size leave zero terminators even if the stored value
  // lacks them.
  std::wstring data(size / sizeof(wchar_t) + 2, L'\0');
  if (RegQueryValueExW(key.get(), kPendingValue, nullptr, &type,
                       reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS)
    return pairs;
  // Strings come in pairs; an empty target is a deletion, and an empty string
  // inside the list is that empty target, not the end.
  std::vector<std::wstring> strings;
  size_t count = size / sizeof(wchar_t);
  size_t start = 0;
  // Splits at each NUL; a piece after the last NUL has no terminator and is dropped.
  for (size_t i = 0; i < count; ++i) {
    if (data[i] == L'\0') {
      strings.push_back(data.substr(start, i - start));
      start = i + 1;
    }
  }
  while (!strings.empty() && strings.back().empty() && strings.size() % 2 == 1) strings.pop_back();
  for (size_t i = 0; i + 1 < strings.size(); i += 2)
    pairs.emplace_back(StripNtPrefix(strings[i]), StripNtPrefix(strings[i + 1]));
  return pairs;
}

void ClearPendingRenames() {
  // Removes the whole value, so every pending rename on the machine is forgotten, not only this
  // product's; a failed open is ignored.
  UniqueHkey key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, key.put()) ==
      ERROR_SUCCESS)
    RegDeleteValueW(key.get(), kPendingValue);
}

std::wstring Lower(std::wstring s) {
  // Used to compare paths case-insensitively with find, as the running product test does.
  std::transform(s.begin(), s.end(), s.begin(), [](wchar_t c) { return std::towlower(c); });
  return s;
}

}  // namespace norvale::test
