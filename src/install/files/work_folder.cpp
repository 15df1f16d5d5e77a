// Work-folder checks and the order in which candidate folders are tried.
#include "install/files/work_folder.h"

#include <shlobj.h>
#include <windows.h>

#include <cwchar>

#include "common/folders.h"
#include "common/private_folder.h"
#include "common/result_codes.h"
#include "common/unique_handle.h"
#include "common/wstr.h"
#include "install/files/drive_class.h"

namespace norvale {
namespace {

const size_t kMinPathLength = 4;
const size_t kMaxPathLength = 260;  // this length and more is refused
const int kMaxWorkFolderNames = 16;   // names tried per parent folder

std::wstring WithoutTrailingSlash(std::wstring path) {
  while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  return path;
}

// The work folder itself must be new: one that already exists (perhaps a link
// to someone else's folder) is refused, and the caller takes another name.
bool CreateAndTestWriteable(const std::wstring& path) {
  const std::wstring folder = WithoutTrailingSlash(path);
  CreateFolderTree(FolderOf(folder));
  if (!CreatePrivateFolder(folder)) return false;
  if (IsFolderWriteable(folder)) return true;
  RemoveDirectoryW(folder.c_str());
  return false;
}

// The topmost folder of `folder`'s path that does not exist yet; empty when
// the whole path exists.
std::wstring FirstMissingFolder(const std::wstring& folder) {
  std::wstring missing;
  std::wstring path = WithoutTrailingSlash(folder);
  while (path.size() > 3 && GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    missing = path;
    const size_t cut = path.find_last_of(L"\\/");
    if (cut == std::wstring::npos) break;
    path.resize(cut);
  }
  return missing;
}

// Removes `folder` and the empty folders below it; files and links are never
// touched (a folder holding one stays). A path too long to be made whole is
// made only in part, under shortened names, so the tree is walked rather
// than the path's own levels.
void RemoveEmptyFolders(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  UniqueFind find(FindFirstFileW(JoinPath(folder, L"*").c_str(), &found));
  while (find) {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L".." && (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
        !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
      RemoveEmptyFolders(JoinPath(folder, name));
    if (!FindNextFileW(find.get(), &found)) break;
  }
  find.reset();
  RemoveDirectoryW(folder.c_str());
}

bool WriteProbeFile(const std::wstring& folder) {
  std::wstring probe_file =
      JoinPath(folder, FormatW(L"writeable_test_%d.dat", static_cast<int>(GetTickCount())));
  bool written = false;
  {
    UniqueFile file(CreateFileW(probe_file.c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    const BYTE bytes[2] = {0xFF, 0xFF};
    DWORD count = 0;
    written = WriteFile(file.get(), bytes, sizeof(bytes), &count, nullptr) && count == sizeof(bytes);
  }
  DeleteFileW(probe_file.c_str());
  return written;
}

std::wstring DriveCandidate(wchar_t letter, const std::wstring& name) {
  std::wstring candidate = L"A:\\" + name + L"\\";
  candidate[0] = letter;
  return candidate;
}

}  // namespace

WorkFolderProbe SystemWorkFolderProbe() {
  WorkFolderProbe probe;
  probe.drive_class = GetDriveClass;
  probe.free_bytes = DriveFreeBytes;
  probe.create_writeable = CreateAndTestWriteable;
  return probe;
}

int CheckWorkFolder(const wchar_t* path, const WorkFolderProbe& probe) {
  if (!path) return kResultConfigNotLoaded;  // 101: also the work folder's length refusal
  size_t length = wcslen(path);
  if (length < kMinPathLength || length >= kMaxPathLength) return kResultConfigNotLoaded;
  if (probe.drive_class(path[0]) != kDriveInternal) return kResultNotInternalDisk;
  std::optional<unsigned long long> free_bytes = probe.free_bytes(path[0]);
  if (free_bytes && *free_bytes <= kMinFreeBytes) return kResultNoDiskSpace;
  return probe.create_writeable(path) ? kResultOk : kResultFolderNotWritable;
}

int CheckWorkFolder(const wchar_t* path) { return CheckWorkFolder(path, SystemWorkFolderProbe()); }

bool IsFolderWriteable(const std::wstring& folder) {
  if (folder.empty()) return false;
  // A refused folder leaves nothing behind: what this probe made, it removes.
  const std::wstring made = FirstMissingFolder(folder);
  if (!IsDirectory(folder)) CreateFolderTree(folder);
  if (IsDirectory(folder) && WriteProbeFile(folder)) return true;
  if (!made.empty()) RemoveEmptyFolders(made);
  return false;
}

WorkFolderChoice ChooseWorkFolderFrom(const std::optional<std::wstring>& temp_path,
                                      const std::wstring& name, bool silent,
                                      bool command_line_folder, const std::wstring& install_folder,
                                      const WorkFolderCheck& check) {
  WorkFolderChoice choice;
  choice.install_folder = install_folder;
  int first_code = kResultConfigNotLoaded;  // 101 when there is no temporary folder
  if (temp_path) {
    std::wstring candidate = *temp_path + name + L"\\";
    first_code = check(&candidate);
    if (first_code == kResultOk) {
      choice.work_folder = candidate;
      return choice;
    }
  }
  if (silent && command_line_folder && !install_folder.empty()) {
    // The folder was given on the command line: only its own drive is tried,
    // so the install never leaves the drive the caller chose.
    std::wstring candidate = DriveCandidate(install_folder[0], name);
    if (check(&candidate) == kResultOk) {
      choice.work_folder = candidate;
      return choice;
    }
  } else {
    for (wchar_t letter = L'A'; letter <= L'Z'; ++letter) {
      std::wstring candidate = DriveCandidate(letter, name);
      if (check(&candidate) != kResultOk) continue;
      choice.work_folder = candidate;
      if (silent && !choice.install_folder.empty()) choice.install_folder[0] = letter;
      return choice;
    }
  }
  choice.code = first_code;
  return choice;
}

std::wstring WorkFolderName(int number) {
  SYSTEMTIME now = {};
  GetLocalTime(&now);
  std::wstring time = FormatW(L"%04u%02u%02u%02u%02u%02u", now.wYear, now.wMonth, now.wDay, now.wHour,
                              now.wMinute, now.wSecond);
  return FormatW(L"Norvale_install_%ls_%d", time.c_str(), number);
}

std::wstring NewWorkFolderName() { return WorkFolderName(static_cast<int>(GetTickCount())); }

int CheckFreshWorkFolder(std::wstring* candidate) {
  const std::wstring parent = FolderOf(WithoutTrailingSlash(*candidate));
  for (int attempt = 0;; ++attempt) {
    const int code = CheckWorkFolder(candidate->c_str());
    // Something already had the name (planted or not): the next name has a
    // number no one can guess in place of the tick count.
    if (code != kResultFolderNotWritable || attempt == kMaxWorkFolderNames ||
        GetFileAttributesW(WithoutTrailingSlash(*candidate).c_str()) == INVALID_FILE_ATTRIBUTES)
      return code;
    *candidate = JoinPath(parent, WorkFolderName(UnpredictableNumber())) + L"\\";
  }
}

WorkFolderChoice ChooseWorkFolder(bool silent, bool command_line_folder,
                                  const std::wstring& install_folder, const WorkFolderCheck& check) {
  std::optional<std::wstring> temp_path;
  wchar_t buffer[MAX_PATH + 1] = {};
  DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
  if (n > 0 && n <= MAX_PATH) temp_path = std::wstring(buffer, n);
  WorkFolderCheck checker = check;
  if (!checker) checker = CheckFreshWorkFolder;
  return ChooseWorkFolderFrom(temp_path, NewWorkFolderName(), silent, command_line_folder,
                              install_folder, checker);
}

}  // namespace norvale
