// Waiting on the process handles of every running program of one name.
#include "support/program_end.h"

#include <tlhelp32.h>

#include <vector>

#include "common/unique_handle.h"

namespace norvale::test {

bool WaitForProgramsToEnd(const wchar_t* exe_name, DWORD limit_ms) {
  UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return false;
  std::vector<UniqueHandle> running;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    if (_wcsicmp(entry.szExeFile, exe_name) != 0) continue;
    UniqueHandle process(OpenProcess(SYNCHRONIZE, FALSE, entry.th32ProcessID));
    // A process that ended between the snapshot and here cannot be opened.
    if (process) running.push_back(std::move(process));
  }
  const DWORD start = GetTickCount();
  for (const UniqueHandle& process : running) {
    const DWORD spent = GetTickCount() - start;
    if (spent >= limit_ms || WaitForSingleObject(process.get(), limit_ms - spent) != WAIT_OBJECT_0)
      return false;
  }
  return true;
}

}  // namespace norvale::test
