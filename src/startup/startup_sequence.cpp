// Start-up steps, the two paths and the end of the run, in their fixed order.
#include "startup/startup_sequence.h"

#include <windows.h>
#include <commctrl.h>
#include <ole2.h>
#include <shlobj.h>
#include <shellapi.h>

#include "common/install_log.h"
#include "common/os_facts.h"
#include "common/product_info.h"
#include "common/result_codes.h"
#include "common/run_flags.h"
#include "common/unique_handle.h"
#include "common/wstr.h"
#include "config/installer_config.h"
#include "install/checks/conflict_products.h"
#include "install/checks/release_self_protection.h"
#include "install/files/delayed_delete.h"
#include "install/files/installed_file.h"
#include "install/files/reboot.h"
#include "install/procedure/install_proc.h"
#include "install/procedure/install_steps.h"
#include "install/procedure/silent_sequence.h"
#include "install/script/find_window.h"
#include "productlib/product_abi.h"
#include "productlib/public_dll_helper.h"
#include "productlib/self_protection.h"
#include "productlib/trusted_files.h"
#include "report/ref_link.h"
#include "report/url_settings.h"
#include "som/gdiplus_runtime.h"
#include "som/image_preload.h"
#include "som/som_skin.h"
#include "som/window_dpi.h"
#include "startup/channel_name.h"
#include "startup/command_options.h"
#include "startup/compat_cleanup.h"
#include "startup/elevation.h"
#include "startup/product_facts.h"
#include "startup/single_instance.h"
#include "startup/workspace.h"
#include "trayipc/callback_server.h"
#include "trayipc/tray_connection.h"
#include "ui/first_frame_images.h"
#include "ui/main_dlg.h"
#include "ui/message_box.h"
#include "ui/window_install_host.h"

namespace norvale {
namespace {

// How long the end of a run waits for the log's last lines to reach a slow
// file; a file that takes longer loses them rather than holding up the end.
constexpr DWORD kLogFinishMs = 5000;

// What the run holds between start-up and its end; every early exit after
// the workspace exists still schedules it for deletion and lets the rest go.
struct Run {
  std::wstring workspace;
  UniqueHandle mutex;
  bool com = false;
  bool ole = false;
  // The main window's first images, decoding while the steps before the
  // window run.
  CImagePreload images;

  // The clean-up every exit shares (closing steps 20, 22 and 24).
  int Leave(int code) {
    LogEvent("exit", FormatW(L"exit code %d", code));
    mutex.reset();
    if (!workspace.empty()) ScheduleFolderDeletion(workspace);
    workspace.clear();
    images.Finish();
    if (ole) OleUninitialize();
    if (com) CoUninitialize();
    ole = com = false;
    FinishInstallLog(kLogFinishMs);
    return code;
  }
};

std::wstring OwnPath() {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return n == 0 || n >= MAX_PATH ? std::wstring() : std::wstring(path, n);
}

// Workspace, base library, installation facts, configuration, channel and
// command line. 0 or the exit code.
int PrepareRun(const std::wstring& temp_folder, const wchar_t* command_line, Run* run) {
  UseInstalledFileProofForProductFiles();
  Workspace workspace;
  if (!PrepareWorkspace(temp_folder, &workspace)) {
    LogEvent("startup", L"no workspace could be made under " + temp_folder);
    return kResultNoWorkspace;
  }
  run->workspace = workspace.folder;
  LogEvent("startup", L"workspace " + workspace.folder);
  // The run goes on without it.
  if (!BaseLibrary().Load(workspace.library))
    LogWin32Failure("startup", L"loading the product's base library", GetLastError());
  workspace.library_file.reset();

  RefreshProductInfo();
  ApplyReportSettings(TheProductInfo());

  InstallerConfig& config = Config();
  InstallPreInstallProbes();  // loading takes the conflict and cleaner records first
  if (!config.Load()) {
    LogEvent("config", L"the configuration resource cannot be loaded");
    return kResultConfigNotLoaded;
  }
  std::wstring channel = ChannelFromOwnFileName();
  if (!channel.empty()) config.channel = channel;
  ApplyCommandLine(command_line ? command_line : L"");
  LogEvent("config", FormatW(L"language %s%s, channel %s, %s, %s into %s",
                             config.language.c_str(), config.language_forced ? L" (forced)" : L"",
                             config.channel.c_str(), config.silent ? L"silent" : L"interactive",
                             config.previous_installation ? L"update of the installed product"
                                                          : L"fresh install",
                             config.install_folder.empty() ? L"(the default folder)"
                                                           : config.install_folder.c_str()));
  if (config.conflict.id != 0)
    LogEvent("checks", FormatW(L"conflicting product %d found (code %d)", config.conflict.id,
                               config.conflict.exit_code));
  return kResultOk;
}

bool LoadGdiPlus() {
  // Never freed: the skinned windows use it until the process ends.
  return LoadLibraryW(L"gdiplus.dll") != nullptr;
}

void OpenRefLink(const std::wstring& link) {
  if (EnsureUtilLibrary()) {
    if (auto open = UtilLibrary().GetFunctionAs<OpenFileFn>(kUtilOpenFileIndex)) {
      if (open(nullptr, L"open", link.c_str(), nullptr, nullptr, SW_SHOWNORMAL)) return;
    }
  }
  ShellExecuteW(nullptr, L"open", link.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void RefreshProductRecordStep(InstallStep, const InstallContext&) { RefreshProductInfo(); }

int RunSilentPath() {
  InstallerConfig& config = Config();
  if (config.install_folder.empty()) {
    config.SetInstallFolder(DefaultInstallFolder(), false);
    LogEvent("config", L"default install folder " + config.install_folder);
  }
  if (config.previous_installation &&
      MustReleaseSelfProtection(CurrentOsFacts().IsXp(),
                                QuerySelfProtection(GetCurrentProcessId()))) {
    if (!ReleaseSelfProtection(config.install_folder)) {
      LogEvent("checks", L"the installed product's self-protection was not released (code 114)");
      return kResultSelfProtection;
    }
    LogEvent("checks", L"the installed product's self-protection was released");
  }
  CWindowInstallHost host;
  return RunSilentSequence(host);
}

int RunInteractivePath(int show) {
  // gdiplus.dll is already loaded by now; a failed start leaves the skin's
  // images empty rather than ending the run.
  const bool gdiplus = StartGdiPlus();
  InstallerConfig& config = Config();
  config.show = true;
  // The system's DPI until the main window knows its monitor's: a refusal
  // shown before it is drawn at the right size too. Set before the first use
  // of the skin, whose fonts are then made at that size from the start.
  ApplySkinDpi(WindowDpi(nullptr));
  // The configured face list as it stands; the main window narrows it to an
  // installed face when it switches to its language.
  Skin().fonts.SetFaceName(config.GetText(L"font").c_str());
  SetDefaultMessageBoxTexts();
  int code = RunMainWindow(show);
  if (gdiplus) StopGdiPlus();
  return code;
}

}  // namespace

void ConnectInstallSteps() {
  SetInstallStep(InstallStep::kRefreshProductRecord, &RefreshProductRecordStep);
}

bool MustReleaseSelfProtection(bool is_xp, unsigned long protection_answer) {
  return is_xp || protection_answer == 0;
}

int RunInstaller(HINSTANCE, const wchar_t* command_line, int show) {
  InstallerConfig& config = Config();
  Run run;
  // First of all, so that every later step can be followed; a log that
  // cannot be opened changes nothing else.
  if (OpenInstallLog(LogFileFromCommandLine(command_line ? command_line : L"")))
    LogEvent("start", FormatW(L"%s started: %s", OwnPath().c_str(), command_line ? command_line : L""));

  wchar_t temp[MAX_PATH] = {};
  DWORD temp_length = GetTempPathW(MAX_PATH, temp);
  if (temp_length != 0 && temp_length < MAX_PATH) {
    int code = PrepareRun(temp, command_line, &run);
    // A workspace that could not be filled is not the run's (Leave removes
    // none): nothing was made that would need it, and the first one is
    // already scheduled.
    if (code != kResultOk) return run.Leave(code);
  }

  if (!LoadGdiPlus()) {
    LogWin32Failure("startup", L"loading gdiplus.dll", GetLastError());
    if (!config.silent)
      MessageBoxW(nullptr, config.GetText(L"ERROR_CNNOGDIPLUS").c_str(),
                  config.GetText(L"title").c_str(), MB_OK);
    return run.Leave(kResultNoGdiPlus);
  }
  // Only the window needs them, and it comes only after the steps below; a
  // run that ends before it has decoded them for nothing, which costs time
  // on another thread and changes nothing else.
  if (!config.silent)
    run.images.Start(MainWindowFirstFrameImages(static_cast<UINT>(config.GetTextInt(L"image")),
                                                WindowDpi(nullptr)));

  const std::wstring self = OwnPath();
  if (!self.empty() && RemoveCompatibilityLayer(self)) {
    // Started again without the layer, with the same options so that a
    // silent run stays silent. When the restart fails this process goes on:
    // ending with 0 would tell a deployment tool that the product is there.
    HINSTANCE restarted =
        ShellExecuteW(nullptr, L"open", self.c_str(), command_line, nullptr, SW_SHOW);
    if (reinterpret_cast<INT_PTR>(restarted) > 32) {
      LogEvent("startup", L"compatibility layer removed; started again without it");
      return run.Leave(kResultOk);
    }
    LogEvent("startup", L"compatibility layer removed; the restart failed, this run goes on");
  }
  if (!self.empty() && ShouldCleanMuiCache(CurrentOsFacts())) RemoveCachedDisplayName(self);

  if (!AcquireInstanceMutex(&run.mutex)) {
    LogEvent("startup", L"another installer is running");
    if (!config.silent) {
      if (HWND other = FindWindowByClass(kInstallerWindowClass)) ActivateWindow(other);
    }
    return run.Leave(kResultAlreadyRunning);
  }

  run.com = SUCCEEDED(CoInitialize(nullptr));
  run.ole = SUCCEEDED(OleInitialize(nullptr));

  if (NeedsElevation()) {
    LogEvent("startup", config.silent ? L"not elevated: a silent run cannot ask"
                                      : L"not elevated: restarting elevated");
    run.mutex.reset();  // the elevated copy must be able to take it
    if (!config.silent) {
      SetElevationTexts({config.GetText(L"UAC_TITLE"), config.GetText(L"UAC_MESSAGE"),
                         config.GetText(L"UAC_ELEVATION_FAILED_MESSAGE")});
      RestartElevated(true);
    }
    return run.Leave(kResultNeedsElevation);
  }

  INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  InitCallbackServer();
  StartCallbackServer();

  ConnectInstallSteps();
  const bool silent = config.silent;
  int code = silent ? RunSilentPath() : RunInteractivePath(show);

  // After an install that finished with 0 only: the interactive path also
  // ends with 0 after a refused check or a plain close.
  if (code == kResultOk && (silent || InteractiveInstallFinished())) {
    std::wstring link = BuildRefLink();
    if (!link.empty()) {
      LogEvent("finish", L"referral page opened");
      OpenRefLink(link);
    }
  }
  StopCallbackServer();
  ReleaseCallbackServer();
  CloseTrayConnection();
  run.mutex.reset();
  if (!silent) EndInstallProc();
  if (!run.workspace.empty()) ScheduleFolderDeletion(run.workspace);
  run.workspace.clear();
  if (ProcessRunFlags().reboot_on_exit) {
    LogEvent("finish", L"restarting Windows, as the user chose");
    RebootSystem();
  }
  return run.Leave(code);
}

}  // namespace norvale
