// What every row of the hostile table shares: a silent run of Installer.exe
// timed against the row's bound, and a file outside the product that no row
// may touch.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/run_program.h"

namespace norvale::test {

// A silent install here takes about 15 s; a run still going after 90 s is
// ended (the old installer never ended in these rows). How long the product
// may hold a run is a bound of its own, checked on the part of the run where
// the product is met (kTrayScriptBoundMs).
constexpr DWORD kRowBoundMs = 90000;

// What the installer promises about the tray service: its own callback port
// awaited for at most 2 s, then opening the service's pipe, registering and
// authenticating within 10 s together; each later request within 15 s. A
// fresh install's maintenance script connects once and, once registered,
// asks the tray to exit and gives the product a second to close. Wine's
// process snapshots and the cancelled pipe read add up to about a second;
// the margin is 3 s. The numbers are the promise, written out here on
// purpose: the connection's own constants are what a test must check.
constexpr DWORD kTrayPortWaitMs = 2000;
constexpr DWORD kTrayConnectionMs = 10000;
constexpr DWORD kTrayRequestMs = 15000;
constexpr DWORD kProductCloseMs = 1000;
constexpr DWORD kWineMarginMs = 3000;
// The script's bound when the tray is not there or holds the connection
// (no request follows a failed one), and when it answers the connection at
// once and holds the tray's exit request instead.
constexpr DWORD kTrayScriptBoundMs = kTrayPortWaitMs + kTrayConnectionMs + kWineMarginMs;
constexpr DWORD kTrayHeldRequestBoundMs =
    kTrayPortWaitMs + kTrayRequestMs + kProductCloseMs + kWineMarginMs;

struct Outcome {
  std::optional<DWORD> code;  // nothing when the run did not end within its bound
  DWORD elapsed_ms;
  // From the run's log: "maintenance script begins" to "... done"; nothing
  // when the log does not hold both lines.
  std::optional<DWORD> script_ms;
};

// The span between the maintenance script's first and last line in the log
// /log:"<file>" wrote; nothing without both.
std::optional<DWORD> ScriptSpanMs(const std::wstring& log_file);

// Why the run's maintenance script did not keep `bound_ms` (its span
// missing from the log, or longer); empty when it did.
std::string TrayBoundBroken(const Outcome& run, DWORD bound_ms = kTrayScriptBoundMs);

// Runs `program` with `arguments`, ended at `options.limit_ms`; unless the
// arguments name a log, the run writes one of its own for script_ms.
Outcome TimedRun(const std::wstring& program, const std::wstring& arguments,
                 const RunOptions& options);

// A fresh silent install (no earlier product recorded) of the build's
// Installer.exe with `arguments`, within kRowBoundMs.
Outcome RunSilent(const std::wstring& arguments,
                  std::vector<std::pair<std::wstring, std::wstring>> env = {});

// A file "x.tmp" in `folder` outside the product that no row may touch.
class Victim {
 public:
  explicit Victim(const std::wstring& folder);
  bool Intact() const;
  const std::wstring& folder() const { return folder_; }
  const std::wstring& file() const { return file_; }

 private:
  std::wstring folder_, file_;
};

}  // namespace norvale::test
