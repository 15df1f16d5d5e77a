// Runs a program (usually one of the build's bin folder) to its end and
// returns its exit code, for tests that drive real processes.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace norvale::test {

struct RunOptions {
  // How long to wait; a program still running then is ended. INFINITE waits.
  DWORD limit_ms = 120000;
  // Variables set or replaced in the child's copy of this process's environment.
  std::vector<std::pair<std::wstring, std::wstring>> environment;
  // Keep this thread's windows answering while waiting, for children that
  // look for or message them.
  bool pump_messages = false;
  // A primary token to start the child with (CreateProcessAsUserW); none: this
  // process's own.
  HANDLE token = nullptr;
  // Asked about the child's process id every 50 ms while waiting: once it
  // holds, the child has got as far as the test needs and is ended there
  // (no exit code then), rather than left to wait for a person.
  std::function<bool(DWORD)> end_when;
};

// Starts `program` with `arguments` (the command line is the quoted program,
// then the arguments); its exit code, or nothing when it could not start or
// did not end within the limit.
std::optional<DWORD> RunProgram(const std::wstring& program, const std::wstring& arguments,
                                const RunOptions& options = {});
inline std::optional<DWORD> RunProgram(const std::wstring& program, const std::wstring& arguments,
                                       DWORD limit_ms) {
  RunOptions options;
  options.limit_ms = limit_ms;
  return RunProgram(program, arguments, options);
}

// Runs Installer.exe of the bin folder.
std::optional<DWORD> RunInstaller(const std::wstring& arguments, const RunOptions& options = {});
std::optional<DWORD> RunInstaller(const std::wstring& arguments, DWORD limit_ms);

}  // namespace norvale::test
