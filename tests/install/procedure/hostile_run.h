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

// A silent install here takes about 15 s; a tray peer may add the port wait
// (2 s) and the connection's bound (10 s). 90 s is a row's bound unless it
// states its own; the old installer never ended in these rows.
constexpr DWORD kRowBoundMs = 90000;

struct Outcome {
  std::optional<DWORD> code;  // nothing when the run did not end within its bound
  DWORD elapsed_ms;
};

// Runs `program` with `arguments`, ended at `options.limit_ms`.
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
