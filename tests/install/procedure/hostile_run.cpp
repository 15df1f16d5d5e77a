// Timed silent runs and the untouchable file of the hostile table.
#include "install/procedure/hostile_run.h"

#include <shlobj.h>

#include "install/procedure/test_support.h"
#include "support/test_paths.h"

namespace norvale::test {

namespace {
constexpr wchar_t kAppPaths[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\VIRiziRozo.exe";
}  // namespace

Outcome TimedRun(const std::wstring& program, const std::wstring& arguments,
                 const RunOptions& options) {
  DWORD start = GetTickCount();
  Outcome outcome;
  outcome.code = RunProgram(program, arguments, options);
  outcome.elapsed_ms = GetTickCount() - start;
  return outcome;
}

Outcome RunSilent(const std::wstring& arguments,
                  std::vector<std::pair<std::wstring, std::wstring>> env) {
  // The row before may have installed: this run must not turn into an update.
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, kAppPaths);
  RunOptions options;
  options.limit_ms = kRowBoundMs;
  options.environment = std::move(env);
  return TimedRun(BinFile(L"Installer.exe"), arguments, options);
}

Victim::Victim(const std::wstring& folder) : folder_(folder), file_(folder + L"\\x.tmp") {
  SHCreateDirectoryExW(nullptr, folder_.c_str(), nullptr);
  WriteWholeFile(file_, "victim");
}

bool Victim::Intact() const {
  std::string bytes;
  return ReadWholeFile(file_, &bytes) && bytes == "victim";
}

}  // namespace norvale::test
