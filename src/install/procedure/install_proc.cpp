// The install procedure's construction, worker window, payload preparation
// and install request.
#include "install/procedure/install_proc.h"

#include <shlwapi.h>

#include <cwchar>
#include <new>

#include "common/install_log.h"
#include "common/result_codes.h"
#include "common/wstr.h"
#include "config/installer_config.h"
#include "install/files/work_folder.h"
#include "install/procedure/install_steps.h"
#include "install/script/script_engine.h"
#include "payload/held_file.h"

namespace norvale {

CProgressMeter& ProcessProgress() {
  static CProgressMeter meter;
  return meter;
}

CInstallProc::CInstallProc() {
  InstallerConfig& config = Config();
  WorkFolderChoice choice =
      ChooseWorkFolder(config.silent, config.folder_from_command_line, config.install_folder);
  result_code_.store(choice.code);
  work_folder_ = choice.work_folder;
  // A silent install may have been moved to the drive that had room.
  if (choice.code == kResultOk && !choice.install_folder.empty())
    config.install_folder = choice.install_folder;
}

CInstallProc::~CInstallProc() = default;

void CInstallProc::RecordFailure(int code) {
  int expected = kResultOk;
  if (result_code_.compare_exchange_strong(expected, code))
    LogEvent("result", FormatW(L"result code %d", code));
}

void CInstallProc::ReplaceFailure(int from, int to) {
  if (result_code_.compare_exchange_strong(from, to))
    LogEvent("result", FormatW(L"result code %d instead of %d", to, from));
}

LRESULT CInstallProc::ProcessWindowMessage(HWND, UINT message, WPARAM wparam, LPARAM lparam,
                                           bool& handled) {
  switch (message) {
    case WM_CREATE:
      if (result_code() == kResultOk) PreparePayload();
      return 1;
    case WM_COMMAND:
      if (LOWORD(wparam) == kInstallRequestCommand && lparam != 0) {
        // The buffer was allocated by the sender for us to free.
        UniqueLocal buffer(reinterpret_cast<HLOCAL>(lparam));
        const wchar_t* folder = static_cast<const wchar_t*>(buffer.get());
        install_folder_.assign(folder, wcsnlen(folder, kInstallRequestBytes / sizeof(wchar_t)));
        buffer.reset();
        RunInstall();
        return 0;
      }
      break;
  }
  handled = false;
  return 0;
}

void CInstallProc::OnThreadEnd() {
  // Requests still queued when the loop ended carry buffers that are ours to free.
  MSG msg;
  while (PeekMessageW(&msg, window(), WM_COMMAND, WM_COMMAND, PM_REMOVE)) {
    if (LOWORD(msg.wParam) == kInstallRequestCommand && msg.lParam != 0)
      LocalFree(reinterpret_cast<HLOCAL>(msg.lParam));
  }
  if (codec_loaded_) {
    FreeCodecLibrary();
    codec_loaded_ = false;
  }
}

bool CInstallProc::RequestInstall(HWND owner, const wchar_t* install_folder) {
  if (install_folder == nullptr || install_folder[0] == L'\0') return false;
  HWND worker = WaitForWindow(INFINITE);
  if (worker == nullptr) return false;
  UniqueLocal buffer(LocalAlloc(LPTR, kInstallRequestBytes));
  if (!buffer) return false;
  constexpr size_t kMaxChars = kInstallRequestBytes / sizeof(wchar_t) - 1;  // 999 and the NUL
  size_t length = wcsnlen(install_folder, kMaxChars);
  wmemcpy(static_cast<wchar_t*>(buffer.get()), install_folder, length);
  owner_.store(owner);
  if (!PostMessageW(worker, WM_COMMAND, kInstallRequestCommand,
                    reinterpret_cast<LPARAM>(buffer.get())))
    return false;
  buffer.release();  // the worker owns it now
  return true;
}

bool CInstallProc::LoadArchiveLibrary() {
  if (codec_loaded_) return true;
  DWORD attributes = GetFileAttributesW(work_folder_.c_str());
  if (work_folder_.empty() || attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
    return false;
  std::wstring library = work_folder_ + L"7z.dll";
  // Held from the write until it is loaded, checked against the digest it
  // was packed with: the library that runs is the one the installer carries.
  UniqueFile held = WriteHeldResource(L"FILE", 500, library.c_str());
  if (!held) return false;
  if (!LoadCodecLibrary(library.c_str())) return false;
  codec_loaded_ = true;
  return true;
}

void CInstallProc::PreparePayload() {
  LogEvent("payload", L"work folder " + work_folder_);
  if (!LoadArchiveLibrary()) {
    LogWin32Failure("payload", L"writing out or loading the archive library", GetLastError());
    RecordFailure(kResultCodecLibrary);
    return;
  }
  std::wstring output = extraction_folder();
  if (!IsFolderWriteable(output)) {
    LogEvent("payload", L"extraction folder not writable: " + output);
    RecordFailure(kResultFolderNotWritable);
    return;
  }
  std::wstring archive = archive_file();
  // The archive is read through the handle that wrote it, and every extracted
  // file stays held until the copy: nothing can be swapped in between.
  UniqueFile archive_handle = WriteResourceForReading(L"FILE", 501, archive.c_str());
  if (!archive_handle) {
    LogWin32Failure("payload", L"writing the archive to " + archive, GetLastError());
    RecordFailure(kResultArchiveResource);
    return;
  }
  if (ExtractArchiveFrom(archive_handle.get(), archive.c_str(), output.c_str(), this,
                         &held_files_) == -1) {
    LogEvent("payload", L"extraction failed (code 117)");
    RecordFailure(kResultExtractFailed);
    return;
  }
  LogEvent("payload", FormatW(L"%zu files extracted", files_.size()));
}

int32_t CInstallProc::OnExtractStart(const wchar_t*, const wchar_t*) { return 0; }

int32_t CInstallProc::OnItemStart(uint32_t, uint32_t, const wchar_t*, bool, const FILETIME*) {
  return 0;
}

int32_t CInstallProc::OnItemExtracted(uint32_t, uint32_t, const wchar_t* path, bool is_folder) {
  if (is_folder || path == nullptr) return 0;
  std::wstring entry = path;
  // An entry that would land outside the install folder is never copied: the
  // archive is not what was built.
  if (!IsContainedRelativePath(entry)) {
    RecordFailure(kResultExtractFailed);
    return 0;
  }
  files_.push_back(std::move(entry));
  return 0;
}

int32_t CInstallProc::OnExtractEnd(int32_t) { return 0; }

void CInstallProc::ReportProgress(int percent) {
  if (!progress_->Advance(percent)) return;
  HWND owner = owner_.load();
  if (owner != nullptr)
    PostMessageW(owner, WM_COMMAND, kProgressCommand, MAKELPARAM(percent, 100));
}

void CInstallProc::RemoveWorkFolder() {
  if (work_folder_.empty()) return;
  if (codec_loaded_) {
    FreeCodecLibrary();
    codec_loaded_ = false;
  }
  held_files_.clear();
  CShell shell(install_folder_);
  shell.DeleteTree(work_folder_, true);
}

namespace {
std::unique_ptr<CInstallProc>& TheInstallProc() {
  static std::unique_ptr<CInstallProc> proc;
  return proc;
}
}  // namespace

CInstallProc* GetInstallProc() {
  static bool failed = false;
  std::unique_ptr<CInstallProc>& proc = TheInstallProc();
  if (failed) return nullptr;
  if (!proc) {
    proc.reset(new (std::nothrow) CInstallProc());
    // Without the procedure or its worker the install could never run: the
    // caller ends the run with 333 through its normal end, so the workspace,
    // the work folder and the callback server are still cleaned up and the
    // code is reported. A procedure whose worker did not start stays for
    // that clean-up (ExistingInstallProc) but is never handed out.
    if (!proc || !proc->StartThread()) {
      failed = true;
      return nullptr;
    }
  }
  return proc.get();
}

CInstallProc* ExistingInstallProc() { return TheInstallProc().get(); }

void EndInstallProc() {
  CInstallProc* proc = ExistingInstallProc();
  if (proc == nullptr) return;
  proc->StopThread(INFINITE);
  proc->RemoveWorkFolder();
}

}  // namespace norvale
