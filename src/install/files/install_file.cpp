// The copy of one product file with its fallbacks for files in use.
#include "install/files/install_file.h"

#include <windows.h>

#include "common/wstr.h"
#include "install/files/file_compare.h"
#include "install/files/work_folder.h"
#include "productlib/product_files.h"

namespace norvale {
namespace {

const wchar_t kMainProgram[] = L"virizirozo.exe";

bool ContainsNoCase(const std::wstring& text, const std::wstring& part) {
  return ToLower(text).find(ToLower(part)) != std::wstring::npos;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A free name in `folder`; the file GetTempFileNameW creates is removed again
// so that the name can be a move or copy target.
bool MakeTempName(const std::wstring& folder, std::wstring& name) {
  wchar_t buffer[MAX_PATH] = {};
  if (!GetTempFileNameW(folder.c_str(), L"Norvale", 0, buffer)) return false;
  DeleteFileW(buffer);
  name = buffer;
  return true;
}

// Moves the file in use to a free name and deletes that at restart; then the
// target name is free for the copy.
bool MoveAsideAndCopy(const std::wstring& source, const std::wstring& target, const std::wstring& folder) {
  std::wstring aside;
  if (!MakeTempName(folder, aside)) return false;
  if (!MoveFileW(target.c_str(), aside.c_str())) return false;
  MoveFileExW(aside.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  return CopyFileW(source.c_str(), target.c_str(), FALSE) != FALSE;
}

// Stages the new content beside the target and lets Windows put it in place
// at restart.
bool ScheduleReplacement(const std::wstring& source, const std::wstring& target, const std::wstring& folder) {
  std::wstring staged;
  if (!MakeTempName(folder, staged)) return false;
  if (!CopyFileW(source.c_str(), staged.c_str(), FALSE)) return false;
  if (!MoveFileExW(staged.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_DELAY_UNTIL_REBOOT)) {
    DeleteFileW(staged.c_str());
    return false;
  }
  return true;
}

}  // namespace

RebootFlags& ProcessRebootFlags() {
  static RebootFlags flags;
  return flags;
}

bool IsNeverMovedAside(const std::wstring& target) {
  return ContainsNoCase(target, L"safemon.dll") ||
         ContainsNoCase(target, product_file::kUsbGuardLibrary) ||
         ContainsNoCase(target, product_file::kUsbGuardLibrary64);
}

bool InstallFile(const wchar_t* source_path, const wchar_t* target_path, RebootFlags& flags) {
  if (!source_path || !target_path) return false;
  const std::wstring source = source_path;
  const std::wstring target = target_path;
  std::wstring folder = FolderOf(target);
  if (folder.size() == 2 && folder[1] == L':') folder += L'\\';  // "C:" alone means the drive's current folder
  CreateFolderTree(folder);
  if (!Exists(source)) return false;

  if (Exists(target) && !DeleteFileW(target.c_str())) {
    if (!IsNeverMovedAside(target) && MoveAsideAndCopy(source, target, folder)) return true;
  } else if (CopyFileW(source.c_str(), target.c_str(), FALSE)) {
    return true;
  }

  // The target cannot be written now.
  if (!FilesEqual(source, target) && !ScheduleReplacement(source, target, folder)) return false;
  if (IsNeverMovedAside(target)) return true;
  // Even an equal file in use asks for the restart: the running copy stays
  // in memory until then.
  flags.need_reboot = true;
  if (ContainsNoCase(target, kMainProgram)) flags.main_program_pending = true;
  return true;
}

}  // namespace norvale
