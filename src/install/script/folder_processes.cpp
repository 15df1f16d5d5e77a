// The processes running from a folder, found by their program's full path.
#include "install/script/folder_processes.h"

#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include "common/unique_handle.h"
#include "common/wstr.h"

namespace norvale {
namespace {

// The full path of a process's program: QueryFullProcessImageNameW where
// Windows has it (it also reads 64-bit processes from this 32-bit one).
std::wstring ProgramOf(HANDLE process) {
  using QueryFn = BOOL(WINAPI*)(HANDLE, DWORD, LPWSTR, PDWORD);
  // Looked up once per process and kept in a static; when kernel32 has no such export, the path
  // comes from GetModuleFileNameExW instead.
  static const auto query = reinterpret_cast<QueryFn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "QueryFullProcessImageNameW")));
  wchar_t path[MAX_PATH * 2] = {};
  DWORD size = MAX_PATH * 2;
  // On success size holds the characters written, so the string takes exactly that length; any
  // failure gives an empty path.
  if (query != nullptr) return query(process, 0, path, &size) ? std::wstring(path, size) : L"";
  return GetModuleFileNameExW(process, nullptr, path, MAX_PATH * 2) ? std::wstring(path) : L"";
}

}  // namespace

std::vector<std::wstring> EndProcessesRunningFrom(const std::wstring& folder, unsigned long wait_ms) {
  std::wstring prefix = ToLower(folder);
  if (prefix.empty()) return {};
  // The trailing backslash keeps "C:\App" from matching "C:\Apps\x.exe"; an empty folder ends
  // nothing.
  if (prefix.back() != L'\\') prefix += L'\\';
  std::vector<std::wstring> ended;
  std::vector<UniqueHandle> ending;
  UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return ended;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    // Id 0 is skipped, and so is this process, so the caller never ends itself.
    if (entry.th32ProcessID == GetCurrentProcessId() || entry.th32ProcessID == 0) continue;
    UniqueHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ |
                                         PROCESS_TERMINATE | SYNCHRONIZE,
                                     FALSE, entry.th32ProcessID));
    if (!process) continue;
    const std::wstring program = ProgramOf(process.get());
    // An empty path, where ProgramOf failed, never matches the prefix and is passed over.
    if (ToLower(program).compare(0, prefix.size(), prefix) != 0) continue;
    if (!TerminateProcess(process.get(), 0)) continue;
    ended.push_back(program);
    ending.push_back(std::move(process));
  }
  // All matches are terminated first and then waited on against one shared deadline: with wait_ms
  // 5000 and 3000 ms spent on the first, the next waits at most 2000 and any later one 0.
  const DWORD start = GetTickCount();
  for (const UniqueHandle& process : ending) {
    const DWORD spent = GetTickCount() - start;
    WaitForSingleObject(process.get(), spent < wait_ms ? wait_ms - spent : 0);
  }
  return ended;
}

}  // namespace norvale
