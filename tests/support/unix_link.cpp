// Unix symbolic links in the prefix's drive, made and removed by the system's tools.
#include "support/unix_link.h"

#include <windows.h>

#include <string>

#include "common/unique_handle.h"

namespace norvale::test {
namespace {

// The Unix path of a Windows path; the last level need not exist.
std::wstring UnixPath(const std::wstring& path) {
  using UnixNameFn = char*(CDECL*)(const wchar_t*);
  auto unix_name = reinterpret_cast<UnixNameFn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  const size_t cut = path.find_last_of(L'\\');
  if (unix_name == nullptr || cut == std::wstring::npos) return {};
  char* parent = unix_name(path.substr(0, cut).c_str());
  if (parent == nullptr) return {};
  std::string text = parent;
  HeapFree(GetProcessHeap(), 0, parent);
  std::wstring result(text.begin(), text.end());  // the prefix's paths are ASCII here
  return result + L"/" + path.substr(cut + 1);
}

DWORD EntryAttributes(const std::wstring& path) {
  WIN32_FIND_DATAW found;
  UniqueFind find(FindFirstFileW(path.c_str(), &found));
  return find ? found.dwFileAttributes : INVALID_FILE_ATTRIBUTES;
}

// Runs a Unix program with its arguments; Wine starts it apart from the
// Windows process tree, so the outcome is read from the file system.
bool RunUnix(const std::wstring& program, const std::wstring& arguments) {
  std::wstring command = L"\"" + program + L"\" " + arguments;
  STARTUPINFOW startup = {sizeof(startup)};
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process))
    return false;
  UniqueHandle thread(process.hThread), owned(process.hProcess);
  WaitForSingleObject(owned.get(), 5000);
  return true;
}

// Ends as soon as the name is there (or gone); the Unix program's start is
// slow on a loaded machine (seen taking more than 5 s with six test programs
// at once), so the bound is generous.
bool WaitForAttributes(const std::wstring& path, bool present) {
  const ULONGLONG deadline = GetTickCount64() + 30000;
  for (;;) {
    DWORD attributes = EntryAttributes(path);
    // Wine shows a link to a folder as a reparse point, one to a file as the
    // file itself: the name being there is what both have.
    if ((attributes != INVALID_FILE_ATTRIBUTES) == present) return true;
    if (GetTickCount64() >= deadline) return false;
    Sleep(20);
  }
}

}  // namespace

bool MakeUnixLink(const std::wstring& link, const std::wstring& target) {
  const std::wstring unix_link = UnixPath(link), unix_target = UnixPath(target);
  if (unix_link.empty() || unix_target.empty()) return false;
  if (!RunUnix(L"Z:\\bin\\ln", L"-s \"" + unix_target + L"\" \"" + unix_link + L"\"")) return false;
  return WaitForAttributes(link, true);
}

bool RemoveUnixLink(const std::wstring& link) {
  const std::wstring unix_link = UnixPath(link);
  if (unix_link.empty()) return false;
  if (!RunUnix(L"Z:\\bin\\rm", L"-f \"" + unix_link + L"\"")) return false;
  return WaitForAttributes(link, false);
}

}  // namespace norvale::test
