// Starts programs of the build for end-to-end tests.
#include "installer_run.h"

#include "common/unique_handle.h"

namespace norvale::test {

// Takes the full path of the running program and cuts it at the last backslash, so
// "C:\bin\tests.exe" gives "C:\bin".
std::wstring BinFolder() {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring s(path, n);
  return s.substr(0, s.find_last_of(L'\\'));
}

DWORD RunProgram(const std::wstring& program, const std::wstring& arguments, DWORD limit_ms) {
  std::wstring command = L"\"" + program + L"\" " + arguments;
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info = {};
  // The quoted path opens the command line so a path with spaces stays one argument; the program
  // is also passed as the application name, so no search path is used.
  if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &info))
    return static_cast<DWORD>(-1);
  UniqueHandle process(info.hProcess);
  UniqueHandle thread(info.hThread);
  // On timeout the process is ended with code 1 and given up to five seconds to exit before -1 is
  // reported.
  if (WaitForSingleObject(process.get(), limit_ms) != WAIT_OBJECT_0) {
    TerminateProcess(process.get(), 1);
    WaitForSingleObject(process.get(), 5000);
    return static_cast<DWORD>(-1);
  }
  DWORD code = static_cast<DWORD>(-1);
  GetExitCodeProcess(process.get(), &code);
  return code;
}

}  // namespace norvale::test
