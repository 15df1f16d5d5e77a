// The finish step after progress 100.
#include "install/finish_install.h"

#include <atomic>
#include <string>

#include "common/folders.h"
#include "common/result_codes.h"
#include "common/run_flags.h"
#include "common/unique_handle.h"
#include "common/wstr.h"
#include "config/installer_config.h"
#include "install/install_file.h"
#include "install/install_proc.h"
#include "productlib/trusted_files.h"

namespace norvale {
namespace {

// ProductReady only opens this name and never creates it, so this process alone cannot make the
// product look ready.
constexpr wchar_t kReadinessMutex[] = L"Global\\0FB40CC1-AFF9-441d-8D9B-9F285AD8F637__";

// The system box has only OK and Cancel: name them as the configuration does
// while the box is being shown.
HHOOK g_box_hook = nullptr;

// Runs for every CBT event on this thread while the hook is set; only activation, when the box is
// about to become active, relabels the two buttons, and every event is passed on to the next hook.
LRESULT CALLBACK NameButtons(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HCBT_ACTIVATE) {
    HWND box = reinterpret_cast<HWND>(wparam);
    const InstallerConfig& config = Config();
    SetDlgItemTextW(box, IDOK, config.GetText(L"ID_RESTART_LATER").c_str());
    SetDlgItemTextW(box, IDCANCEL, config.GetText(L"ID_RESTART_NOW").c_str());
  }
  return CallNextHookEx(g_box_hook, code, wparam, lparam);
}

// The answer is MessageBoxW's own: IDOK for the button labelled to restart later, IDCANCEL for the
// one labelled to restart now.
int SystemRestartPrompt(HWND owner) {
  const InstallerConfig& config = Config();
  // Hooked to this thread only, so only windows made here are relabelled; when setting the hook
  // fails, g_box_hook stays null and the box keeps the system labels.
  g_box_hook = SetWindowsHookExW(WH_CBT, &NameButtons, nullptr, GetCurrentThreadId());
  int answer = MessageBoxW(owner, config.GetText(L"NEED_REBOOT").c_str(),
                           config.GetText(L"title").c_str(), MB_OKCANCEL | MB_ICONINFORMATION);
  // Removed as soon as the box closes so later windows keep their own labels; cleared so
  // NameButtons never chains through a stale handle.
  if (g_box_hook != nullptr) UnhookWindowsHookEx(g_box_hook);
  g_box_hook = nullptr;
  return answer;
}

// Atomic so SetRestartPrompt may swap the prompt while FinishInstall reads it.
std::atomic<RestartPromptFn> g_prompt{&SystemRestartPrompt};

// Returns on the first ready check; each miss sleeps pause_ms, so 3 attempts at 500 ms wait at
// most 1.5 s, and zero attempts skips the wait.
void WaitForProduct(const ReadinessWait& wait) {
  for (int attempt = 0; attempt < wait.attempts; ++attempt) {
    if (ProductReady()) return;
    Sleep(wait.pause_ms);
  }
}

}  // namespace

// Null puts the system box back, so g_prompt is never null when FinishInstall calls it.
void SetRestartPrompt(RestartPromptFn prompt) {
  g_prompt.store(prompt != nullptr ? prompt : &SystemRestartPrompt);
}

bool ProductReady() {
  UniqueHandle mutex(OpenMutexW(MUTANT_QUERY_STATE, FALSE, kReadinessMutex));
  if (mutex) return true;
  // Read at once, before any other call can overwrite the error of OpenMutexW.
  DWORD error = GetLastError();
  return error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED;
}

void FinishInstall(HWND window, const ReadinessWait& wait) {
  const InstallerConfig& config = Config();
  const std::wstring folder = config.install_folder;
  const std::wstring proxy = JoinPath(folder, L"safemon\\SomProxy.dll");
  // The export's answer is not kept; success is reported whether or not it ran.
  if (IsFile(proxy)) CallLibraryExport(proxy, L"Install");
  ReportResult(kResultOk);

  const RebootFlags& flags = ProcessRebootFlags();
  if (flags.need_reboot.load() && !config.silent) {
    // Restarting now returns at once: the product is not started and the window is not hidden.
    if (g_prompt.load()(window) == kRestartNow) {
      ProcessRunFlags().reboot_on_exit = true;
      return;
    }
  }
  if (config.show) {
    WaitForProduct(wait);
    // While the main program waits to be placed, it is not started, even after the wait.
    if (!flags.main_program_pending.load()) {
      ShellExecuteChecked(window, L"open", JoinPath(folder, L"VIRiziRozo.exe").c_str(),
                          L"/install", nullptr, SW_SHOW);
    }
  }
  if (window != nullptr && IsWindow(window)) ShowWindow(window, SW_HIDE);
}

}  // namespace norvale
