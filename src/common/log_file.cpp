// The install log's file, opened by name but judged by handle.
#include "common/log_file.h"

#include <aclapi.h>
#include <sddl.h>

#include "common/handle_acts.h"
#include "common/process_user.h"
#include "common/wstr.h"

namespace norvale {
namespace {

constexpr wchar_t kAdministratorsSid[] = L"S-1-5-32-544";
constexpr wchar_t kSystemSid[] = L"S-1-5-18";
constexpr DWORD kVolumeNameNone = 0x4;  // VOLUME_NAME_NONE: the path below the volume

// "\\?\C:\x" and "\\?\UNC\server\share\x" as "C:\x" and "\\server\share\x".
std::wstring WithoutLongPrefix(const std::wstring& path) {
  if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0) return L"\\\\" + path.substr(8);
  if (path.compare(0, 4, L"\\\\?\\") == 0) return path.substr(4);
  return path;
}

std::wstring FullLongPath(const std::wstring& path) {
  wchar_t full[MAX_PATH * 4];
  DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH * 4, full, nullptr);
  std::wstring result = n == 0 || n >= MAX_PATH * 4 ? path : std::wstring(full, n);
  wchar_t long_path[MAX_PATH * 4];
  n = GetLongPathNameW(result.c_str(), long_path, MAX_PATH * 4);
  if (n != 0 && n < MAX_PATH * 4) result.assign(long_path, n);
  return WithoutLongPrefix(result);
}

// The part of `full` below its volume's root, with its leading backslash
// ("\logs\x.log" of "C:\logs\x.log" and of "\\server\share\logs\x.log").
std::wstring BelowRoot(const std::wstring& full, std::wstring* root) {
  wchar_t volume[MAX_PATH * 4];
  if (!GetVolumePathNameW(full.c_str(), volume, MAX_PATH * 4)) return {};
  *root = WithoutLongPrefix(volume);
  if (root->empty() || root->size() > full.size()) return {};
  return full.substr(root->size() - 1);
}

// True when the object behind `handle` is the one `full` names: the same
// path below the same volume, no link on the way. Where the system cannot
// tell (Windows XP has no final paths) only the handle's own attributes
// speak; a path it cannot compare counts as elsewhere.
bool ReachedByName(HANDLE handle, const std::wstring& full, DWORD volume_serial) {
  if (!FinalPathsKnown()) return true;
  std::wstring root;
  const std::wstring below = BelowRoot(full, &root);
  if (below.empty()) return false;
  DWORD serial = 0;
  if (!GetVolumeInformationW(root.c_str(), nullptr, 0, &serial, nullptr, nullptr, nullptr, 0) ||
      serial != volume_serial)
    return false;
  const std::wstring found = FinalPathOfHandle(handle, kVolumeNameNone);
  return !found.empty() && EqualsNoCase(found, below);
}

bool FolderReachedByName(const std::wstring& folder) {
  UniqueFile handle(CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  BY_HANDLE_FILE_INFORMATION info = {};
  return handle && GetFileInformationByHandle(handle.get(), &info) &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
         ReachedByName(handle.get(), folder, info.dwVolumeSerialNumber);
}

void ReadOwner(HANDLE file, LogFileFacts* facts) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  facts->owner_read = GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                                      nullptr, nullptr, nullptr, &descriptor) == ERROR_SUCCESS;
  UniqueLocal descriptor_owner(descriptor);
  wchar_t* text = nullptr;
  if (facts->owner_read && owner) {
    if (!ConvertSidToStringSidW(owner, &text)) {
      facts->owner_read = false;
      return;
    }
    UniqueLocal text_owner(text);
    facts->owner_sid = text;
  }
}

}  // namespace

LogFileVerdict JudgeLogFile(const LogFileFacts& facts) {
  if (facts.file_type != FILE_TYPE_DISK) return LogFileVerdict::kNotADiskFile;
  if (facts.reparse_point || facts.other_target) return LogFileVerdict::kLink;
  if (facts.links != 1) return LogFileVerdict::kSeveralNames;
  // A file this open made is the run's own; an earlier one must belong to
  // an account that could have written it through the run anyway. A file
  // system that records no owner (FAT) has no links either.
  if (!facts.existed || (facts.owner_read && facts.owner_sid.empty())) return LogFileVerdict::kUse;
  if (!facts.owner_read) return LogFileVerdict::kForeignOwner;
  const bool trusted = EqualsNoCase(facts.owner_sid, kAdministratorsSid) ||
                       EqualsNoCase(facts.owner_sid, kSystemSid) ||
                       (!facts.user_sid.empty() && EqualsNoCase(facts.owner_sid, facts.user_sid));
  return trusted ? LogFileVerdict::kUse : LogFileVerdict::kForeignOwner;
}

const wchar_t* LogFileVerdictText(LogFileVerdict verdict) {
  switch (verdict) {
    case LogFileVerdict::kUse: return L"could not be opened";
    case LogFileVerdict::kNotADiskFile: return L"is not a file on a disk (a device or a pipe)";
    case LogFileVerdict::kLink: return L"is a link, or is reached through one";
    case LogFileVerdict::kSeveralNames: return L"is a file with more than one name (a hard link)";
    case LogFileVerdict::kForeignOwner:
      return L"exists and belongs to someone other than the administrators, the system or this user";
  }
  return L"was refused";
}

UniqueFile OpenLogFile(const std::wstring& path, LogFileVerdict* verdict) {
  *verdict = LogFileVerdict::kUse;
  if (path.empty()) return UniqueFile();
  const std::wstring full = FullLongPath(path);
  // Appending, shared: the installer's elevated restart writes to the same file.
  const DWORD access = FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | READ_CONTROL | SYNCHRONIZE;
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  const DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
  LogFileFacts facts;
  UniqueFile file(CreateFileW(full.c_str(), access, share, nullptr, OPEN_EXISTING, flags, nullptr));
  facts.existed = file.valid();
  if (!file) {
    if (GetLastError() != ERROR_FILE_NOT_FOUND) return UniqueFile();
    // Only into a folder that is where its name says; a name that is taken
    // though nothing could be opened there is a link that leads nowhere.
    std::wstring folder = FolderOf(full);
    if (folder.size() == 2 && folder[1] == L':') folder += L'\\';  // "C:" alone is C:'s current folder
    if (!FolderReachedByName(folder)) {
      *verdict = LogFileVerdict::kLink;
      return UniqueFile();
    }
    file.reset(CreateFileW(full.c_str(), access, share, nullptr, CREATE_NEW, flags, nullptr));
    if (!file) {
      if (GetLastError() == ERROR_FILE_EXISTS) *verdict = LogFileVerdict::kLink;
      return UniqueFile();
    }
  }
  facts.file_type = GetFileType(file.get());
  if (facts.file_type == FILE_TYPE_DISK) {
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!GetFileInformationByHandle(file.get(), &info)) return UniqueFile();
    facts.reparse_point = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    facts.links = info.nNumberOfLinks;
    facts.other_target = !ReachedByName(file.get(), full, info.dwVolumeSerialNumber);
    if (facts.existed) {
      ReadOwner(file.get(), &facts);
      facts.user_sid = ProcessUserSid();
    }
  }
  *verdict = JudgeLogFile(facts);
  if (*verdict != LogFileVerdict::kUse) file.reset();
  return file;
}

}  // namespace norvale
