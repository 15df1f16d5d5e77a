// The install procedure: chooses the work folder, extracts the product
// archive there and, when asked, copies, registers and reports progress. The
// interactive path runs it on its worker thread; the silent path on a plain
// thread beside the silent message window.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "install/files/install_file.h"
#include "install/procedure/install_host.h"
#include "install/procedure/install_progress.h"
#include "install/procedure/worker_thread.h"
#include "payload/archive_extract.h"

namespace norvale {

class CCopyTransaction;
class CShell;
struct InstallContext;

// Window messages of the procedure.
constexpr UINT kInstallRequestCommand = 1;     // WM_COMMAND id, lParam: the folder buffer
constexpr WPARAM kProgressCommand = 0xFFFF;    // WM_COMMAND wParam to the owner window
constexpr UINT kSilentInstallDone = kSilentInstallOver;
constexpr size_t kInstallRequestBytes = 2000;  // the buffer handed over with a request

class CInstallProc : public CSomWorkerThread<CInstallProc>, public IExtractCallback {
 public:
  // Chooses and creates the work folder; result_code() tells how that went.
  CInstallProc();
  ~CInstallProc() override;

  // Worker window messages: creation prepares the payload, command 1 installs.
  LRESULT ProcessWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                               bool& handled) override;
  int OnThreadStart() override { return 1; }
  void OnThreadEnd() override;

  // Archive items as they come out: every file is listed for the copy.
  int32_t OnExtractStart(const wchar_t* archive_path, const wchar_t* output_folder) override;
  int32_t OnItemStart(uint32_t index, uint32_t count, const wchar_t* path, bool is_folder,
                      const FILETIME* modified) override;
  int32_t OnItemExtracted(uint32_t index, uint32_t count, const wchar_t* path,
                          bool is_folder) override;
  int32_t OnExtractEnd(int32_t success) override;

  // Hands the install folder to the worker (the worker frees the buffer).
  // False for an empty folder, no worker window, or a failed post.
  bool RequestInstall(HWND owner, const wchar_t* install_folder);

  // Writes out and loads the codec library, writes out the archive and
  // extracts it into the work folder.
  void PreparePayload();
  // Copies the extracted files into the install folder and runs the later
  // steps while the result code is 0.
  void RunInstall();
  // Raises the process-wide percent and posts it to the owner window.
  void ReportProgress(int percent);

  // Silent path: runs PreparePayload and RunInstall on a plain thread while
  // the host's silent window pumps this thread. True when the result code is 0.
  bool RunSilentInstall(IInstallHost& host);

  // Unloads the codec library and deletes the work folder; what is locked is
  // removed at the next restart.
  void RemoveWorkFolder();

  int result_code() const { return result_code_.load(); }
  const std::wstring& work_folder() const { return work_folder_; }
  std::wstring extraction_folder() const { return work_folder_ + L"temp_files"; }
  std::wstring archive_file() const { return work_folder_ + L"temp.7z"; }
  const std::vector<std::wstring>& file_list() const { return files_; }
  const std::wstring& install_folder() const { return install_folder_; }
  void set_install_folder(const std::wstring& folder) { install_folder_ = folder; }
  HWND owner_window() const { return owner_.load(); }
  void set_owner_window(HWND owner) { owner_.store(owner); }
  // The meter this procedure reports into (the process's own by default).
  void set_progress_meter(CProgressMeter* meter) { progress_ = meter; }
  // The flags a file replaced at restart sets (the process's own by default).
  void set_reboot_flags(RebootFlags* flags) { reboot_flags_ = flags; }
  // The pause of the final wait for the product's service program.
  void set_settle_wait(DWORD ms) { settle_wait_ms_ = ms; }

 private:
  // Keeps the first failure of the run.
  void RecordFailure(int code);
  // Puts `to` in place of a recorded `from`, when what followed the failure
  // changed what it means.
  void ReplaceFailure(int from, int to);
  bool LoadArchiveLibrary();
  // Seeds, maintenance script, pending renames and the copy, as one change
  // that is undone when it fails.
  void RunCopySteps(CShell& shell);
  void CopyProductFiles(CCopyTransaction& transaction);
  void RunFinalSteps(const InstallContext& context);
  void WaitForServiceProgram();
  static unsigned __stdcall SilentThread(void* param);

  std::vector<std::wstring> files_;
  // The extracted files, open and denying writers from extraction to removal.
  std::vector<UniqueFile> held_files_;
  bool codec_loaded_ = false;
  std::atomic<HWND> owner_{nullptr};
  std::wstring work_folder_;
  std::wstring install_folder_;
  // The install folder, open without delete sharing from its last check to
  // the end of the run: it cannot be renamed away and replaced by a link.
  UniqueFile install_folder_hold_;
  // The levels of the install folder's path this run made: a failed run
  // removes them again.
  std::vector<std::wstring> install_folder_made_;
  std::atomic<int> result_code_{0};
  HWND silent_window_ = nullptr;  // told when the silent install thread ends
  CProgressMeter* progress_ = &ProcessProgress();
  RebootFlags* reboot_flags_ = &ProcessRebootFlags();
  DWORD settle_wait_ms_ = 1000;
};

// Interactive path: the one procedure of the process, created and started on
// first call. Null when it cannot be created or its worker cannot start
// (then and on every later call): the caller ends the run with 333.
CInstallProc* GetInstallProc();
// The procedure when one was created, else null (end of run: nothing to clean).
CInstallProc* ExistingInstallProc();
// End of the interactive path: stops the worker without a time limit and
// removes the work folder; nothing when no procedure was created.
void EndInstallProc();

// Sends the install's result code to the report thread, waiting at most 10 s.
void ReportResult(int code);

}  // namespace norvale
