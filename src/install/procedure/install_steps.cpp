// The install run itself: configuration seeds, the maintenance script, the
// copy of every extracted file and the steps after it, with their progress.
#include "install/procedure/install_steps.h"

#include <shlobj.h>
#include <shlwapi.h>

#include "common/install_log.h"
#include "common/result_codes.h"
#include "common/wstr.h"
#include "config/installer_config.h"
#include "config/theme_font.h"
#include "install/components/component_installers.h"
#include "install/files/copy_transaction.h"
#include "install/files/file_manifest.h"
#include "install/files/install_folder_guard.h"
#include "install/files/install_file.h"
#include "install/files/installed_file.h"
#include "install/files/pending_renames.h"
#include "install/files/seed_config.h"
#include "install/procedure/finish_install.h"
#include "install/procedure/install_proc.h"
#include "install/registration/product_services.h"
#include "install/registration/registration.h"
#include "install/registration/shell_extension.h"
#include "install/registration/shortcuts.h"
#include "install/script/folder_processes.h"
#include "install/script/process_lookup.h"
#include "install/script/script_engine.h"

namespace norvale {
namespace {

constexpr UINT kMaintenanceScriptId = 503;

}  // namespace

InstallSeams& ProcessInstallSeams() {
  static InstallSeams seams;
  return seams;
}

void SetInstallStep(InstallStep step, InstallStepFn fn) {
  if (step < InstallStep::kCount) ProcessInstallSeams().steps[static_cast<int>(step)] = fn;
}

void RunComponentPart(InstallStep step, const std::wstring& folder) {
  // The procedure does not act on the answers: a component that cannot be
  // installed leaves the rest of the product working. The log keeps them.
  auto answer = [](const wchar_t* component, bool installed) {
    LogEvent("components", FormatW(L"%s: %s", component, installed ? L"yes" : L"no"));
  };
  switch (step) {
    case InstallStep::kRefreshProductRecord:
      answer(L"filter driver", InstallFilterDriver(folder));
      break;
    case InstallStep::kSetupScanLoader: answer(L"deep-scan loader", SetupDeepScanLoader(folder)); break;
    case InstallStep::kSetupSecondComponent: answer(L"deep-scan API", SetupDeepScanApi(folder)); break;
    case InstallStep::kInstallDrivers: answer(L"driver set 5", InstallDriverSet(folder, 5)); break;
    case InstallStep::kInstallSecondDrivers:
      answer(L"driver set 6", InstallDriverSet(folder, 6));
      answer(L"software-manager service path", RegisterSoftMgrService(folder));
      break;
    case InstallStep::kInstallIpcMonitor: answer(L"sandbox monitor", InstallSbMonitor(folder)); break;
    case InstallStep::kBrowserProtection:
      answer(L"browser web protection", RegisterFirefoxProtection(folder));
      break;
    default: break;
  }
}

std::vector<std::pair<std::wstring, std::wstring>> LanguageFiles(const std::wstring& language) {
  std::vector<std::pair<std::wstring, std::wstring>> files;
  for (const wchar_t* name : {L"wd.ini", L"wdk.ini"}) {
    files.emplace_back(L"i18n\\" + language + L"\\safemon\\" + name,
                       std::wstring(L"safemon\\") + name);
  }
  return files;
}

bool IsContainedRelativePath(const std::wstring& entry) {
  if (entry.empty()) return false;
  if (entry[0] == L'\\' || entry[0] == L'/') return false;
  if (entry.find(L':') != std::wstring::npos) return false;  // drive or stream
  size_t start = 0;
  while (start <= entry.size()) {
    size_t end = entry.find_first_of(L"\\/", start);
    if (end == std::wstring::npos) end = entry.size();
    std::wstring part = entry.substr(start, end - start);
    // Windows drops trailing dots and blanks, so "..." and ".. " climb as well.
    size_t kept = part.find_last_not_of(L". ");
    if (!part.empty() && kept == std::wstring::npos && part.find(L"..") != std::wstring::npos)
      return false;
    start = end + 1;
  }
  return true;
}

namespace {

void RunStep(InstallStep step, const InstallContext& context) {
  if (step >= InstallStep::kCount) return;
  InstallStepFn fn = ProcessInstallSeams().steps[static_cast<int>(step)];
  if (fn != nullptr) fn(step, context);
}

}  // namespace

void CInstallProc::RunInstall() {
  // A payload that did not come out whole must not touch the installed
  // product: nothing is stopped, cleaned or copied.
  CShell shell(install_folder_);
  LogEvent("install", L"install folder " + install_folder_);
  if (result_code() == kResultOk)
    RunCopySteps(shell);
  else
    LogEvent("install", L"nothing is stopped, cleaned or copied: the payload failed");
  // A run that made the install folder and failed leaves no empty folder behind.
  if (result_code() != kResultOk) ReleaseInstallFolder(&install_folder_hold_, &install_folder_made_);
  ReportProgress(70);

  if (result_code() == kResultOk) {
    InstallerConfig& config = Config();
    InstallContext context;
    context.install_folder = install_folder_;
    context.language = config.language;
    context.extraction_folder = extraction_folder();
    context.update_mode = config.previous_installation;
    context.files = &files_;
    context.shell = &shell;
    RunFinalSteps(context);
  }
  if (owner_.load() != nullptr) ReportProgress(100);
}

namespace {

// How long the programs still running from the install folder get to end
// before an earlier run's rollback is put back.
constexpr unsigned long kEndProgramsWaitMs = 10000;

// Says in the log what undoing a journal did; true when the earlier files are
// all where they were.
bool LogUndo(const UndoResult& undone, const wchar_t* whose) {
  switch (undone.outcome) {
    case UndoResult::Outcome::kNothing:
      return true;
    case UndoResult::Outcome::kPutBack:
      LogEvent("rollback", std::wstring(whose) + L" was undone: every earlier file is back");
      return true;
    case UndoResult::Outcome::kUnfinished:
      for (const std::wstring& file : undone.not_put_back)
        LogEvent("rollback", std::wstring(whose) + L": could not be put back: " + file);
      LogEvent("rollback", FormatW(L"%s: %zu earlier files could not be put back; they stay in %s "
                                   L"with the journal, for the next run",
                                   whose, undone.not_put_back.size(), kRollbackFolderName));
      return false;
    case UndoResult::Outcome::kRefused:
      LogEvent("rollback", std::wstring(whose) + L" is not undone and nothing of it is deleted: " +
                               undone.refusal);
      LogEvent("rollback", undone.kept_as.empty()
                               ? std::wstring(kRollbackFolderName) + L" stays for the next run"
                               : std::wstring(kRollbackFolderName) + L" is kept as " +
                                     undone.kept_as + L"; the next run installs over the folder");
      return false;
  }
  return false;
}

void RunMaintenanceScript(CShell& shell) {
  LogEvent("script", L"maintenance script begins");
  shell.RunScript(L"FILE", kMaintenanceScriptId);
  LogEvent("script", shell.stopped_main_program() ? L"maintenance script done; the product was stopped"
                                                  : L"maintenance script done");
}

}  // namespace

void CInstallProc::RunCopySteps(CShell& shell) {
  InstallerConfig& config = Config();
  const bool update_mode = config.previous_installation;
  // Checked again right before the copy (it may have been swapped for a link
  // since the first check), protected whole and held open for the run.
  if (const int code =
          SecureInstallFolder(install_folder_, &install_folder_hold_, &install_folder_made_)) {
    RecordFailure(code);
    return;
  }
  CCopyTransaction transaction(install_folder_, *reboot_flags_);
  // An earlier run that was killed is put back before this one changes
  // anything, and only once nothing runs from the folder any more: a product
  // started again by a restart or a logon holds the very files to put back.
  // The maintenance script then runs first, as it stops the product.
  bool script_ran = false;
  if (CCopyTransaction::HasLeftover(install_folder_)) {
    LogEvent("rollback", std::wstring(L"an earlier run left ") + kRollbackFolderName +
                             L": the product is stopped before it is put back");
    RunMaintenanceScript(shell);
    script_ran = true;
    for (const std::wstring& program : EndProcessesRunningFrom(install_folder_, kEndProgramsWaitMs))
      LogEvent("rollback", L"ended, as it ran from the install folder: " + program);
    if (!LogUndo(CCopyTransaction::RecoverInterrupted(install_folder_), L"the earlier run")) {
      RecordFailure(kResultRollbackUnfinished);
      return;
    }
  }
  // Without its journal the copy could not be undone: it does not begin.
  if (!transaction.Begin()) {
    LogWin32Failure("copy", L"beginning the copy's journal in " + install_folder_, GetLastError());
    RecordFailure(kResultFileMissing);
    return;
  }
  // The seeds are changed in place: one that cannot be kept aside first
  // could not be put back, so the run ends before anything is changed.
  for (const std::wstring& seed : SeedFilePaths(install_folder_)) {
    if (transaction.Preserve(seed)) continue;
    LogWin32Failure("seeds", L"keeping a copy of " + seed + L" for the rollback", GetLastError());
    RecordFailure(kResultFileMissing);
    if (LogUndo(transaction.Rollback(), L"this run"))
      LogEvent("rollback", L"nothing was changed: the seeds could not be kept aside");
    else
      ReplaceFailure(kResultFileMissing, kResultRollbackUnfinished);
    return;
  }
  SeedValues seeds;
  seeds.install_folder = install_folder_;
  seeds.language = config.language;
  seeds.title = config.GetText(L"title");
  seeds.channel = config.channel;
  seeds.previous_installation = update_mode;
  if (!SeedProductConfig(seeds)) LogEvent("seeds", L"a configuration seed could not be written whole");
  LogEvent("seeds", L"config.ini, i18n.ini and AdvUtils.ini seeded");

  // Stops the running product and cleans up after earlier versions; what
  // the script could not do does not stop the install.
  if (!script_ran) RunMaintenanceScript(shell);
  RemoveWebShieldFolder();
  if (update_mode) {
    CleanPendingRenames(install_folder_, shell);
    LogEvent("renames", L"stale restart-time renames of earlier updates cleaned");
  }

  LogEvent("copy", FormatW(L"copying %zu files", files_.size()));
  CopyProductFiles(transaction);
  if (result_code() == kResultOk) {
    if (transaction.Commit()) {
      LogEvent("copy", L"every file is in place or waits for the restart; what was moved aside goes");
      return;
    }
    LogWin32Failure("copy", L"recording the end of the copy's journal", GetLastError());
    RecordFailure(kResultFileMissing);
  }
  const UndoResult undone = transaction.Rollback();
  if (!LogUndo(undone, L"the copy")) {
    // The earlier product is not wholly back: 110 would say it is.
    ReplaceFailure(kResultFileMissing, kResultRollbackUnfinished);
    return;
  }
  // The earlier product was stopped for the copy: it runs again as it was.
  if (update_mode && shell.stopped_main_program()) {
    LogEvent("rollback", L"the earlier product is started again");
    RestartEarlierProduct(install_folder_);
  }
}

void CInstallProc::CopyProductFiles(CCopyTransaction& transaction) {
  const std::wstring source_root = extraction_folder();
  const size_t count = files_.size();
  std::vector<std::wstring> targets;
  for (const std::wstring& file : files_) targets.push_back(JoinPath(install_folder_, file));
  if (!transaction.AnnounceFiles(targets)) {
    LogWin32Failure("copy", L"writing the copy's journal", GetLastError());
    RecordFailure(kResultFileMissing);
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    wchar_t source[MAX_PATH] = {};
    if (PathCombineW(source, source_root.c_str(), files_[i].c_str()) == nullptr ||
        GetFileAttributesW(source) == INVALID_FILE_ATTRIBUTES) {
      LogEvent("copy", L"missing from the extraction: " + files_[i]);
      RecordFailure(kResultFileMissing);
    } else if (!transaction.InstallFile(source, JoinPath(install_folder_, files_[i]))) {
      LogWin32Failure("copy", L"installing " + files_[i], GetLastError());
      // A file that reached neither its place nor the restart's list leaves
      // the product incomplete: the whole copy is undone.
      RecordFailure(kResultFileMissing);
    }
    ReportProgress(CopyProgress(i, count));
    // Everything is put back anyway: copying on would only fill the drive.
    if (result_code() != kResultOk) return;
  }
}

void CInstallProc::RunFinalSteps(const InstallContext& context) {
  // Product files are run and loaded only as the files this run installed.
  SetRunPayloadFolder(context.extraction_folder);
  const unsigned awaiting_before = FilesAwaitingRestart();
  RegisterMainProgram(install_folder_, context.update_mode, Config().protection_mode);
  LogEvent("registration", L"App Paths entry and product keys written");
  for (const auto& [from, to] : LanguageFiles(context.language))
    InstallFile(JoinPath(install_folder_, from).c_str(), JoinPath(install_folder_, to).c_str(),
                *reboot_flags_);
  ReportProgress(72);
  for (const FinalStepRow& row : kComponentSteps) {
    RunStep(row.step, context);
    // The product's own windows get a face that fits this system and language;
    // a theme left as shipped is no reason to stop the install.
    if (row.step == InstallStep::kRefreshProductRecord) WriteThemeFont(install_folder_);
    RunComponentPart(row.step, install_folder_);
    ReportProgress(row.progress_after);
  }
  RunComponentPart(InstallStep::kBrowserProtection, install_folder_);
  CreateShortcutsAndUninstallEntry(install_folder_, *context.shell);
  LogEvent("registration", L"shortcuts and the uninstall entry made");
  ReportProgress(86);
  RegisterContextMenu(install_folder_, context.update_mode);
  LogEvent("registration", L"context-menu extension registered");
  ReportProgress(88);
  SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
  LogEvent("manifest", WriteFileManifest(install_folder_) ? L"updatecfg.ini written"
                                                         : L"updatecfg.ini could not be written");
  ReportProgress(90);
  InstallServices(install_folder_, context.update_mode);
  LogEvent("services", L"the product's services installed");
  ReportProgress(95);
  WaitForServiceProgram();
  // A step whose file waits for the restart was left undone: the product is
  // not whole until the restart and another run.
  if (FilesAwaitingRestart() != awaiting_before) RecordFailure(kResultFileAwaitsRestart);
}

void CInstallProc::WaitForServiceProgram() {
  Sleep(settle_wait_ms_);
  for (int percent = 96; percent <= 100; ++percent) {
    DWORD pid = 0;
    if (IsProcessRunning(kServiceProgramName, pid)) {
      LogEvent("services", L"the service program runs");
      return;
    }
    ReportProgress(percent);
    Sleep(settle_wait_ms_);
  }
  LogEvent("services", L"the service program did not start within the wait");
}

}  // namespace norvale
