// Starts the product as it runs on a user's machine, from an install folder:
// its main program and helper programs (each stand-in with "/resident", so it
// stays up and owns its window), so that a test can watch the installer end
// them. The programs own top-level windows: the test needs a display.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "common/unique_handle.h"

namespace norvale::test {

// The programs of the running product, relative to the install folder.
extern const wchar_t* const kRunningProductPrograms[];
extern const size_t kRunningProductProgramCount;

class RunningProduct {
 public:
  RunningProduct() = default;
  // Ends whatever is still running.
  ~RunningProduct();
  RunningProduct(const RunningProduct&) = delete;
  RunningProduct& operator=(const RunningProduct&) = delete;

  // Starts every program of the list from `install_folder` and waits until
  // each is idle (its window exists). False when one could not start.
  bool Start(const std::wstring& install_folder);
  // Registers ("/install") and starts the service of a stand-in program and
  // waits until it runs: the product's active-defence service from the
  // install folder, or the tray service from the bin folder.
  bool StartService(const std::wstring& program, const wchar_t* service_name);
  bool StartDefenseService(const std::wstring& install_folder);
  bool StartTrayService();

  // The relative paths of the programs still running after `wait_ms`.
  std::vector<std::wstring> StillRunning(DWORD wait_ms) const;

 private:
  struct Program {
    std::wstring relative_path;
    UniqueHandle process;
  };
  std::vector<Program> programs_;
};

}  // namespace norvale::test
