// Process lookup over a Toolhelp snapshot taken on every call, so a process
// that started a moment ago is seen.
#include "install/script/process_lookup.h"

#include <tlhelp32.h>

#include "common/unique_handle.h"
#include "common/wstr.h"

namespace norvale {
namespace {

std::wstring TrimmedLower(const std::wstring& s) {
  const wchar_t* kBlanks = L" \t\r\n";
  size_t first = s.find_first_not_of(kBlanks);
  if (first == std::wstring::npos) return std::wstring();
  size_t last = s.find_last_not_of(kBlanks);
  return ToLower(s.substr(first, last - first + 1));
}

// Calls `visit(pid)` for every process whose trimmed, lower-cased name equals
// the wanted one, until it returns false.
template <typename Visit>
void ForEachProcessNamed(const std::wstring& name, Visit visit) {
  const std::wstring wanted = ToLower(name);
  if (wanted.empty()) return;
  UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    if (TrimmedLower(entry.szExeFile) == wanted && !visit(entry.th32ProcessID)) return;
  }
}

}  // namespace

bool IsProcessRunning(const std::wstring& name, DWORD& pid) {
  bool found = false;
  ForEachProcessNamed(name, [&](DWORD id) {
    pid = id;
    found = true;
    return false;
  });
  return found;
}

std::vector<DWORD> FindProcessIds(const std::wstring& name) {
  std::vector<DWORD> ids;
  ForEachProcessNamed(name, [&](DWORD id) {
    ids.push_back(id);
    return true;
  });
  return ids;
}

bool FindProcessId(const std::wstring& name, DWORD& pid) {
  std::vector<DWORD> ids = FindProcessIds(name);
  if (ids.empty()) return false;
  pid = ids.back();
  return true;
}

bool KillProcess(DWORD pid) {
  UniqueHandle process(OpenProcess(PROCESS_TERMINATE, FALSE, pid));
  return process && TerminateProcess(process.get(), 0);
}

bool WaitWhileProcessRuns(const std::wstring& name, DWORD poll_ms, DWORD limit_ms) {
  DWORD pid = 0;
  for (DWORD waited = 0; FindProcessId(name, pid); waited += poll_ms) {
    if (waited >= limit_ms) return false;
    Sleep(poll_ms);
  }
  return true;
}

}  // namespace norvale
