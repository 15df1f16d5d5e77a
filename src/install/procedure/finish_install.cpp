// The finish step after progress 100.
#include "install/procedure/finish_install.h"

#include <string>

#include "common/folders.h"
#include "common/install_log.h"
#include "common/result_codes.h"
#include "common/run_flags.h"
#include "common/unique_handle.h"
#include "common/wstr.h"
#include "config/installer_config.h"
#include "install/files/install_file.h"
#include "install/files/installed_file.h"
#include "install/procedure/install_host.h"
#include "install/procedure/install_proc.h"
#include "report/checked_calls.h"

namespace norvale {
namespace {

// Both the proof and the start use this relative name under the install folder.
constexpr wchar_t kMainProgram[] = L"VIRiziRozo.exe";
constexpr wchar_t kProtectionProxy[] = L"safemon\\SomProxy.dll";
// ProductReady only opens this name and never creates it.
constexpr wchar_t kReadinessMutex[] = L"Global\\0FB40CC1-AFF9-441d-8D9B-9F285AD8F637__";

// Returns on the first ready check; each miss sleeps pause_ms, so the defaults wait at most ten
// seconds, and the caller goes on to start the product whether or not it became ready.
void WaitForProduct(const ReadinessWait& wait) {
  for (int attempt = 0; attempt < wait.attempts; ++attempt) {
    if (ProductReady()) return;
    Sleep(wait.pause_ms);
  }
}

// Starts the main program held under `proof` (the caller keeps the hold
// until the start has returned).
void StartMainProgram(HWND window, const std::wstring& install_folder, FileProof proof) {
  const std::wstring program = JoinPath(install_folder, kMainProgram);
  // A refused proof starts nothing; the refusal is logged here.
  if (!AcceptProof("finish", program, proof)) {
    LogEvent("finish", L"the product's main program was not started");
    return;
  }
  // ShellExecute answers above 32 mean success, which is what the log line below tests.
  HINSTANCE started = ShellExecuteChecked(window, L"open", program.c_str(), L"/install", nullptr,
                                          SW_SHOW);
  LogEvent("finish", reinterpret_cast<INT_PTR>(started) > 32
                         ? L"the product's main program started"
                         : L"the product's main program could not be started");
}

}  // namespace

bool ProductReady() {
  UniqueHandle mutex(OpenMutexW(MUTANT_QUERY_STATE, FALSE, kReadinessMutex));
  if (mutex) return true;
  DWORD error = GetLastError();
  return error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED;
}

void StartProduct(HWND window, const std::wstring& install_folder) {
  // Declared before the call so the file stays held until StartMainProgram has returned.
  CHeldInstalledFile held;
  StartMainProgram(window, install_folder, ProveInstalledFile(install_folder, kMainProgram, held));
}

void RestartEarlierProduct(const std::wstring& install_folder) {
  const std::wstring program = JoinPath(install_folder, kMainProgram);
  // Without the file there is nothing to prove or start.
  if (!IsFile(program)) return;
  // The earlier product's own program, not this run's: vouched for and held.
  CHeldInstalledFile held;
  // Proven by full path through ProveEarlier rather than by folder and relative name.
  StartMainProgram(nullptr, install_folder, held.ProveEarlier(program));
}

void FinishInstall(HWND window, IInstallHost& host, const ReadinessWait& wait) {
  const InstallerConfig& config = Config();
  const std::wstring folder = config.install_folder;
  const std::wstring proxy = JoinPath(folder, kProtectionProxy);
  // Presence only decides whether a proof is tried; the proof decides whether the library is
  // loaded.
  if (IsFile(proxy)) {
    // Loaded into this elevated process: only the file this run installed,
    // held until it is loaded. Its answer never changes the result.
    CHeldInstalledFile held;
    if (AcceptProof("finish", proxy, ProveInstalledFile(folder, kProtectionProxy, held))) {
      LogEvent("finish", FormatW(L"protection proxy's Install answered %d",
                                 CallLibraryExport(proxy, L"Install")));
    }
  }
  // Reported before the restart question and the start, so neither outcome changes the reported
  // result.
  ReportResult(kResultOk);

  const RebootFlags& flags = ProcessRebootFlags();
  if (flags.need_reboot.load() && !config.silent) {
    // Restarting now returns at once: the product is not started and the window stays shown.
    const bool now = host.AskRestartNow(window);
    LogEvent("finish", now ? L"files wait for a restart: the user restarts now"
                           : L"files wait for a restart: the user restarts later");
    if (now) {
      ProcessRunFlags().reboot_on_exit = true;
      return;
    }
  }
  if (config.show) {
    WaitForProduct(wait);
    // While the main program waits to be placed, it is not started, even after the wait.
    if (!flags.main_program_pending.load()) {
      StartProduct(window, folder);
    }
  }
  // IsWindow skips a window already destroyed; on the silent path `window` is null.
  if (window != nullptr && IsWindow(window)) ShowWindow(window, SW_HIDE);
}

}  // namespace norvale
