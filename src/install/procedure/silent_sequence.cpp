// The silent install: the procedure on a plain thread beside the silent message
// window, the sequence around it, and the hand-over of the result to the
// report thread.
#include <objbase.h>
#include <process.h>

#include <string>
#include <vector>

#include "common/folders.h"
#include "common/result_codes.h"
#include "common/unique_handle.h"
#include "common/wstr.h"
#include "config/installer_config.h"
#include "install/checks/silent_precheck.h"
#include "install/procedure/finish_install.h"
#include "install/procedure/install_proc.h"
#include "install/procedure/silent_sequence.h"
#include "report/report_result.h"

namespace norvale {
namespace {

SilentSeams& Seams() {
  static SilentSeams seams = [] {
    SilentSeams s;
    s.pre_check = &SilentPreCheck;
    return s;
  }();
  return seams;
}

constexpr DWORD kReportWaitMs = 10000;

// `folder` and its parents that do not exist yet, innermost first.
std::vector<std::wstring> MissingFolders(std::wstring folder) {
  std::vector<std::wstring> missing;
  while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  while (folder.size() > 2 && !IsDirectory(folder)) {
    missing.push_back(folder);
    folder = FolderOf(folder);
  }
  return missing;
}

// Removes the folders that are empty, innermost first; one that holds
// anything stays.
void RemoveEmptyFolders(const std::vector<std::wstring>& folders) {
  for (const std::wstring& folder : folders) RemoveDirectoryW(folder.c_str());
}

}  // namespace

void SetSilentSeams(const SilentSeams& seams) {
  if (seams.pre_check != nullptr) Seams().pre_check = seams.pre_check;
}

void ReportResult(int code) {
  UniqueHandle thread(CreateThread(nullptr, 0, &ReportInstallResult,
                                   reinterpret_cast<void*>(static_cast<INT_PTR>(code)), 0, nullptr));
  if (!thread) return;
  // A report must never hold the installer up for long.
  if (WaitForSingleObject(thread.get(), kReportWaitMs) == WAIT_TIMEOUT)
    TerminateThread(thread.get(), static_cast<DWORD>(-1));
}

unsigned __stdcall CInstallProc::SilentThread(void* param) {
  auto* self = static_cast<CInstallProc*>(param);
  // The registration makes shell objects (shortcuts) on this thread, as the
  // interactive worker does on its own.
  const bool com = SUCCEEDED(CoInitialize(nullptr));
  self->PreparePayload();
  self->RunInstall();
  if (com) CoUninitialize();
  PostMessageW(self->silent_window_, kSilentInstallDone, 0, 0);
  return 0;
}

bool CInstallProc::RunSilentInstall(IInstallHost& host) {
  install_folder_ = Config().install_folder;
  if (install_folder_.empty()) {
    RecordFailure(kResultNoInstallFolder);
    return false;
  }
  // Without the window or the thread nothing is installed: that is a failure
  // of the procedure, never a success.
  if (!host.OpenSilentWindow()) {
    RecordFailure(kResultNoInstallProc);
    return false;
  }
  silent_window_ = host.silent_window();
  UniqueHandle thread(reinterpret_cast<HANDLE>(
      _beginthreadex(nullptr, 0, &CInstallProc::SilentThread, this, 0, nullptr)));
  if (!thread) {
    RecordFailure(kResultNoInstallProc);
    return false;
  }
  host.RunSilentWindow();
  // The loop may end early (WM_QUIT from elsewhere); the result is read only
  // once the install thread is done with it.
  WaitForSingleObject(thread.get(), INFINITE);
  return result_code() == kResultOk;
}

int RunSilentSequence(IInstallHost& host) {
  // The silent checks make the install folder to test it: a run that fails
  // takes away what it made, as the copy takes away what it wrote.
  const std::vector<std::wstring> missing = MissingFolders(Config().install_folder);
  auto proc = std::make_unique<CInstallProc>();
  int code = proc->result_code();
  if (code == kResultOk && Seams().pre_check != nullptr) code = Seams().pre_check();
  int exit_code = kResultOk;
  if (code != kResultOk) {
    ReportResult(code);
    exit_code = code;
  } else if (proc->RunSilentInstall(host)) {
    FinishInstall(nullptr, host);
  } else {
    exit_code = proc->result_code();
    if (exit_code != kResultOk) ReportResult(exit_code);
  }
  if (HWND window = proc->window()) PostMessageW(window, WM_QUIT, 0, 0);
  proc->RemoveWorkFolder();
  if (exit_code != kResultOk) RemoveEmptyFolders(missing);
  return exit_code;
}

}  // namespace norvale
