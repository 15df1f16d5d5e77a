// Runs a program to its end and returns its exit code.
#include "support/run_program.h"

#include "common/unique_handle.h"
#include "support/test_paths.h"

namespace norvale::test {
namespace {

// This process's environment block with some variables set or replaced.
std::vector<wchar_t> EnvironmentWith(
    const std::vector<std::pair<std::wstring, std::wstring>>& set) {
  std::vector<wchar_t> block;
  wchar_t* strings = GetEnvironmentStringsW();
  // The block is a run of "NAME=value" strings, each ending in a zero, with one more zero after
  // the last.
  for (const wchar_t* p = strings; *p; p += wcslen(p) + 1) {
    std::wstring entry(p);
    bool replaced = false;
    // A variable is dropped when it starts with any given name followed by "=", ignoring case, so
    // "path=..." is replaced by a given PATH entry.
    for (const auto& [name, value] : set)
      replaced |= _wcsnicmp(entry.c_str(), (name + L"=").c_str(), name.size() + 1) == 0;
    if (!replaced) block.insert(block.end(), entry.begin(), entry.end() + 1);
  }
  FreeEnvironmentStringsW(strings);
  for (const auto& [name, value] : set) {
    std::wstring entry = name + L"=" + value;
    // Each new entry is copied with its terminating zero; the push below adds the block's closing
    // zero.
    block.insert(block.end(), entry.c_str(), entry.c_str() + entry.size() + 1);
  }
  block.push_back(L'\0');
  return block;
}

// True when the process ended on its own: within the limit, and before
// `end_when` held.
bool WaitForEnd(HANDLE process, DWORD pid, const RunOptions& options) {
  const DWORD limit_ms = options.limit_ms;
  const bool polled = static_cast<bool>(options.end_when);
  // Without pumping or polling, a single wait is enough.
  if (!options.pump_messages && !polled)
    return WaitForSingleObject(process, limit_ms) == WAIT_OBJECT_0;
  const DWORD start = GetTickCount();
  for (;;) {
    if (polled && options.end_when(pid)) return false;
    DWORD left = INFINITE;
    if (limit_ms != INFINITE) {
      // Unsigned subtraction stays right across the tick counter's wrap: start 0xFFFFFF00 and now
      // 0x100 give 0x200 ms spent.
      const DWORD spent = GetTickCount() - start;
      if (spent >= limit_ms) return false;
      left = limit_ms - spent;
    }
    // Polling caps each wait at 50 ms, so end_when is asked again soon.
    if (polled && left > 50) left = 50;
    const DWORD woke =
        options.pump_messages ? MsgWaitForMultipleObjects(1, &process, FALSE, left, QS_ALLINPUT)
                              : WaitForSingleObject(process, left);
    if (woke == WAIT_OBJECT_0) return true;
    if (woke == WAIT_TIMEOUT) continue;
    // WAIT_OBJECT_0 + 1 means messages arrived; any other result, such as a failed wait, counts as
    // not ending.
    if (woke != WAIT_OBJECT_0 + 1) return false;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
}

}  // namespace

std::optional<DWORD> RunProgram(const std::wstring& program, const std::wstring& arguments,
                                const RunOptions& options) {
  std::wstring command = L"\"" + program + L"\"";
  if (!arguments.empty()) command += L" " + arguments;
  std::vector<wchar_t> environment;
  DWORD flags = 0;
  // Only a non-empty list builds a new block; otherwise the child inherits this process's
  // environment as it is. The block holds wide characters, hence the Unicode flag.
  if (!options.environment.empty()) {
    environment = EnvironmentWith(options.environment);
    flags |= CREATE_UNICODE_ENVIRONMENT;
  }
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info = {};
  void* block = environment.empty() ? nullptr : environment.data();
  const BOOL started =
      options.token != nullptr
          ? CreateProcessAsUserW(options.token, program.c_str(), command.data(), nullptr, nullptr,
                                 FALSE, flags, block, nullptr, &startup, &info)
          : CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, flags, block,
                           nullptr, &startup, &info);
  if (!started) return std::nullopt;
  UniqueHandle process(info.hProcess);
  UniqueHandle thread(info.hThread);
  // A child that did not end on its own is ended with code 1 and waited for up to 5 s, so it is
  // gone before the test goes on; the result is then nothing.
  if (!WaitForEnd(process.get(), info.dwProcessId, options)) {
    TerminateProcess(process.get(), 1);
    WaitForSingleObject(process.get(), 5000);
    return std::nullopt;
  }
  DWORD code = 0;
  if (!GetExitCodeProcess(process.get(), &code)) return std::nullopt;
  return code;
}

std::optional<DWORD> RunInstaller(const std::wstring& arguments, const RunOptions& options) {
  return RunProgram(BinFile(L"Installer.exe"), arguments, options);
}

std::optional<DWORD> RunInstaller(const std::wstring& arguments, DWORD limit_ms) {
  return RunProgram(BinFile(L"Installer.exe"), arguments, limit_ms);
}

}  // namespace norvale::test
