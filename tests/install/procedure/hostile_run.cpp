// Timed silent runs and the untouchable file of the hostile table.
#include "install/procedure/hostile_run.h"

#include <shlobj.h>

#include <sstream>

#include "install/procedure/test_support.h"
#include "support/test_paths.h"

namespace norvale::test {

namespace {
constexpr wchar_t kAppPaths[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\VIRiziRozo.exe";
}  // namespace

std::optional<DWORD> ScriptSpanMs(const std::wstring& log_file) {
  std::string bytes;
  if (!ReadWholeFile(log_file, &bytes)) return std::nullopt;
  // Lines are "<ms> <pid>:<tid> <step> <text>".
  std::optional<unsigned long> begins, done;
  std::istringstream in(bytes);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    unsigned long ms = 0;
    std::string thread, step;
    if (!(fields >> ms >> thread >> step) || step != "script") continue;
    if (line.find("maintenance script begins") != std::string::npos && !begins) begins = ms;
    if (line.find("maintenance script done") != std::string::npos) done = ms;
  }
  if (!begins || !done || *done < *begins) return std::nullopt;
  return static_cast<DWORD>(*done - *begins);
}

std::string TrayBoundBroken(const Outcome& run, DWORD bound_ms) {
  if (!run.script_ms) return "the log holds no maintenance script span";
  if (*run.script_ms <= bound_ms) return "";
  return "the maintenance script took " + std::to_string(*run.script_ms) + " ms, over " +
         std::to_string(bound_ms) + " ms";
}

Outcome TimedRun(const std::wstring& program, const std::wstring& arguments,
                 const RunOptions& options) {
  // A row that names its own log reads it itself.
  const bool own_log = Lower(arguments).find(L"/log:") == std::wstring::npos;
  const std::wstring log = own_log ? NewScratchFolder(L"run_log") + L"run.log" : L"";
  DWORD start = GetTickCount();
  Outcome outcome;
  // In front: a caller's last argument may end in a backslash before its
  // closing quote, which would take in whatever followed it.
  outcome.code =
      RunProgram(program, own_log ? L"/log:\"" + log + L"\" " + arguments : arguments, options);
  outcome.elapsed_ms = GetTickCount() - start;
  if (own_log) outcome.script_ms = ScriptSpanMs(log);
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
