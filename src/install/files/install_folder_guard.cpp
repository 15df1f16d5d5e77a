// The install folder's checks: links on its path, its owner, its own name.
#include "install/files/install_folder_guard.h"

#include <aclapi.h>
#include <wchar.h>

#include <vector>

#include "common/handle_acts.h"
#include "common/install_log.h"
#include "common/os_facts.h"
#include "common/result_codes.h"
#include "common/wstr.h"
#include "install/files/folder_access.h"

namespace norvale {
namespace {

// Resolves the name against the current folder and trims trailing separators, but never below
// three characters, so "C:\Apps\Norvale\\" becomes "C:\Apps\Norvale" while "C:\" stays whole; when
// the call fails or the result would not fit, the name is used as given.
std::wstring FullFolderPath(const std::wstring& folder) {
  wchar_t buffer[MAX_PATH * 2] = {};
  DWORD length = GetFullPathNameW(folder.c_str(), MAX_PATH * 2, buffer, nullptr);
  std::wstring path = (length > 0 && length < MAX_PATH * 2) ? std::wstring(buffer, length) : folder;
  while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  return path;
}

bool IsEmptyFolder(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  UniqueFind find(FindFirstFileW(JoinPath(folder, L"*").c_str(), &found));
  while (find) {
    // Only the "." and ".." entries are skipped, so any other entry, file or folder, makes the
    // folder count as not empty.
    if (wcscmp(found.cFileName, L".") != 0 && wcscmp(found.cFileName, L"..") != 0) return false;
    if (!FindNextFileW(find.get(), &found)) break;
  }
  return true;
}

// The name the system gives the opened folder, without its "\\?\" prefix;
// nothing where the system cannot tell (Windows XP lacks the call).
bool FinalPathOf(HANDLE folder, std::wstring* path) {
  if (!CurrentOsFacts().final_path_by_handle) return false;
  *path = FinalPathOfHandle(folder);
  if (path->empty()) return false;
  // "\\?\C:\Apps\Norvale" becomes "C:\Apps\Norvale", the form LongPath gives, so the two can be
  // compared directly.
  if (path->compare(0, 4, L"\\\\?\\") == 0) path->erase(0, 4);
  while (path->size() > 3 && path->back() == L'\\') path->pop_back();
  return true;
}

// The long form of a path that was found to pass through no link, so that a
// short (8.3) name given for the folder compares equal to its final name.
std::wstring LongPath(const std::wstring& path) {
  std::vector<wchar_t> buffer(MAX_PATH * 2);
  DWORD length = GetLongPathNameW(path.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
  // A failed lookup, or a long form that would not fit the buffer, leaves the path as given.
  if (length == 0 || length >= buffer.size()) return path;
  return std::wstring(buffer.data(), length);
}

// Returns the refusal code, so callers can log and end with one statement: return Refusal(...).
int Refusal(const std::wstring& what) {
  LogEvent("install folder", what);
  return kResultUnsafeInstallFolder;
}

bool IsProcessUser(PSID sid) {
  UniqueHandle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put())) return false;
  DWORD size = 0;
  // The first call only asks for the size the user record needs; a size of zero means the token
  // could not be read at all.
  GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  if (size == 0) return false;
  std::vector<BYTE> buffer(size);
  if (!GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) return false;
  return EqualSid(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, sid) != FALSE;
}

}  // namespace

FolderOwner OwnerOf(HANDLE folder) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(folder, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                      nullptr, &descriptor) != ERROR_SUCCESS)
    return FolderOwner::kUnknown;
  // The owner SID points into the descriptor, so it is only valid while `owned` holds the
  // descriptor, which is until this function returns.
  UniqueLocal owned(descriptor);
  if (owner == nullptr || !IsValidSid(owner)) return FolderOwner::kUnknown;
  // The order matters only for naming: Administrators and SYSTEM are checked before the process
  // user, and all three are accepted alike.
  if (IsWellKnownSid(owner, WinBuiltinAdministratorsSid)) return FolderOwner::kAdministrators;
  if (IsWellKnownSid(owner, WinLocalSystemSid)) return FolderOwner::kSystem;
  if (IsProcessUser(owner)) return FolderOwner::kInvokingUser;
  return FolderOwner::kOther;
}

FolderVerdict JudgeInstallFolder(const InstallFolderFacts& facts) {
  // A link is judged first; the reader stops at the first link, before it knows whether the folder
  // exists.
  if (!facts.link.empty()) return FolderVerdict::kLinkOnPath;
  // A missing folder is made later with its protection. A path that is a file passes here;
  // SecureInstallFolder stops it when it checks is_directory after the second read.
  if (!facts.exists || !facts.is_directory) return FolderVerdict::kAccept;
  // Compared only where the system could name the opened folder; otherwise this check is skipped.
  if (facts.final_path_read && !facts.final_path_matches) return FolderVerdict::kOpenedElsewhere;
  // Without persistent access lists any user may write anything there: the
  // owner means nothing, and refusing would protect nothing.
  if (!facts.persistent_acls || facts.empty) return FolderVerdict::kAccept;
  // An owner of kUnknown, as left when the folder could not be opened, is treated like a foreign
  // owner.
  switch (facts.owner) {
    case FolderOwner::kAdministrators:
    case FolderOwner::kSystem:
    case FolderOwner::kInvokingUser: return FolderVerdict::kAccept;
    case FolderOwner::kOther:
    case FolderOwner::kUnknown: break;
  }
  return FolderVerdict::kUserFolder;
}

std::wstring DescribeRefusal(FolderVerdict verdict, const InstallFolderFacts& facts,
                             const std::wstring& folder) {
  switch (verdict) {
    case FolderVerdict::kAccept: return L"accepted: " + folder;
    case FolderVerdict::kLinkOnPath:
      return L"refused: " + facts.link + L" on the path of " + folder +
             L" is a link (junction, symbolic link or mount point)";
    case FolderVerdict::kOpenedElsewhere:
      return L"refused: " + folder + L" opens as another folder than the one named";
    case FolderVerdict::kUserFolder:
      return L"refused: " + folder +
             L" is not empty and belongs to someone other than Administrators, SYSTEM or this "
             L"account";
  }
  // Reached only for a value outside the listed verdicts.
  return L"refused: " + folder;
}

InstallFolderFacts ReadInstallFolderFacts(const std::wstring& folder, UniqueFile* hold) {
  InstallFolderFacts facts;
  const std::wstring path = FullFolderPath(folder);
  // Each level from below the drive's root down to the folder, outermost
  // first; the walk ends at the first level that does not exist.
  const size_t start = (path.size() >= 3 && path[1] == L':') ? 3 : 0;
  DWORD attributes = 0;
  for (size_t cut = path.find_first_of(L"\\/", start);; cut = path.find_first_of(L"\\/", cut + 1)) {
    const std::wstring level = cut == std::wstring::npos ? path : path.substr(0, cut);
    if (level.size() > start) {
      // A level that does not exist ends the walk with exists false, and the folder counts as
      // missing.
      if (!EntryAttributes(level, &attributes)) return facts;
      if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        facts.link = level;
        return facts;
      }
    }
    if (cut == std::wstring::npos) break;
  }
  facts.exists = true;
  // The attributes are those of the last level read, which is the folder itself.
  facts.is_directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (!facts.is_directory) return facts;
  facts.persistent_acls = VolumeKeepsAccessLists(path);
  // Listing rights make the handle count in sharing checks, so the missing
  // delete sharing keeps the folder from being renamed or deleted.
  UniqueFile opened(CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES |
                                                  READ_CONTROL,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                nullptr));
  // Without the handle there is no owner and no final name; the folder stays owned by kUnknown,
  // and a non-empty one is then refused.
  if (!opened) {
    facts.empty = IsEmptyFolder(path);
    return facts;  // owner unknown
  }
  BY_HANDLE_FILE_INFORMATION info = {};
  // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself rather than its target, so a link put in
  // place after the walk shows up in these attributes.
  if (GetFileInformationByHandle(opened.get(), &info) &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    facts.link = path;  // swapped for a link since the walk
    return facts;
  }
  std::wstring final_path;
  facts.final_path_read = FinalPathOf(opened.get(), &final_path);
  // Case does not count, as in Windows names, and the long form makes "C:\PROGRA~1\Norvale" match
  // "C:\Program Files\Norvale".
  facts.final_path_matches =
      facts.final_path_read && _wcsicmp(final_path.c_str(), LongPath(path).c_str()) == 0;
  facts.owner = OwnerOf(opened.get());
  facts.empty = IsEmptyFolder(path);
  // The handle is passed on only after every fact is read; on each early return `opened` closes
  // it.
  if (hold != nullptr) *hold = std::move(opened);
  return facts;
}

bool CheckInstallFolder(const std::wstring& folder) {
  // This check keeps no handle, so the folder can still change after it; SecureInstallFolder reads
  // and judges it again.
  const InstallFolderFacts facts = ReadInstallFolderFacts(folder);
  const FolderVerdict verdict = JudgeInstallFolder(facts);
  if (verdict == FolderVerdict::kAccept) return true;
  Refusal(DescribeRefusal(verdict, facts, folder));
  return false;
}

int SecureInstallFolder(const std::wstring& folder, UniqueFile* hold,
                        std::vector<std::wstring>* made) {
  UniqueFile local_hold;
  // The handle is always taken, even when the caller wants none, because the check below needs it;
  // a local hold is closed on return.
  if (hold == nullptr) hold = &local_hold;
  InstallFolderFacts facts = ReadInstallFolderFacts(folder);
  FolderVerdict verdict = JudgeInstallFolder(facts);
  if (verdict != FolderVerdict::kAccept) return Refusal(DescribeRefusal(verdict, facts, folder));
  if (!facts.exists && !CreateProtectedFolderTree(folder, made)) {
    LogWin32Failure("install folder", L"making " + folder, GetLastError());
    return kResultFileMissing;
  }
  // Judged once more by the handle that is then held: what is protected
  // below is the folder that was checked.
  facts = ReadInstallFolderFacts(folder, hold);
  verdict = JudgeInstallFolder(facts);
  if (verdict != FolderVerdict::kAccept) return Refusal(DescribeRefusal(verdict, facts, folder));
  // An empty hold means the folder could not be opened, even though it was judged acceptable.
  if (!facts.exists || !facts.is_directory || !*hold) {
    LogWin32Failure("install folder", L"opening " + folder, GetLastError());
    return kResultFileMissing;
  }
  const ProtectOutcome protection = ProtectInstallFolder(folder);
  if (protection.result == ProtectResult::kProtected) {
    LogEvent("install folder", L"protected whole and held: " + folder);
    return kResultOk;
  }
  // When ProtectionStopsRun lets this result pass, given whether the volume keeps access lists,
  // the run goes on unprotected and only logs it.
  if (!ProtectionStopsRun(protection.result, facts.persistent_acls)) {
    LogEvent("install folder",
             L"not protected: the file system keeps no access lists (" + folder + L")");
    return kResultOk;
  }
  if (protection.result == ProtectResult::kLinkInside)
    return Refusal(L"refused: " + protection.where + L" inside the install folder is a link");
  LogWin32Failure("install folder", L"protecting " + protection.where, protection.error);
  return kResultUnsafeInstallFolder;
}

void ReleaseInstallFolder(UniqueFile* hold, std::vector<std::wstring>* made) {
  // The held handle denies delete sharing, so it must be closed before the folders made can be
  // removed.
  hold->reset();
  RemoveMadeFolders(made);
}

}  // namespace norvale
