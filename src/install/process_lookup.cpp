// Process lookup over a Toolhelp snapshot taken on every call, so a process
// that started a moment ago is seen.
#include "install/process_lookup.h"

#include <tlhelp32.h>

#include "common/unique_handle.h"

namespace norvale {
namespace {

std::wstring Upper(std::wstring s) {
  if (!s.empty()) CharUpperBuffW(&s[0], static_cast<DWORD>(s.size()));
  return s;
}

}  // namespace

bool IsProcessRunning(const std::wstring& name, DWORD& pid) {
  if (name.empty()) return false;
  UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return false;
  const std::wstring wanted = Upper(name);
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    if (Upper(entry.szExeFile) == wanted) {
      pid = entry.th32ProcessID;
      return true;
    }
  }
  return false;
}

}  // namespace norvale
