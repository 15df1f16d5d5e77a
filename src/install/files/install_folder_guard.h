// Whether the elevated run may trust the install folder it was given. A
// standard user can make folders at a drive's root and links to anywhere, so
// the name is a claim: the run refuses a path that passes through a link and
// a folder that someone else filled, and holds the folder open while it works
// so that it cannot be swapped for a link behind the run's back.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "common/unique_handle.h"

namespace norvale {

enum class FolderOwner { kAdministrators, kSystem, kInvokingUser, kOther, kUnknown };

// The owner of the file or folder open in `handle` (opened with READ_CONTROL).
FolderOwner OwnerOf(HANDLE handle);

struct InstallFolderFacts {
  std::wstring link;            // the first part of the path, root down, that is a reparse point
  bool exists = false;
  bool is_directory = false;
  bool empty = true;
  FolderOwner owner = FolderOwner::kUnknown;
  bool persistent_acls = true;  // the volume keeps owners and access lists (not FAT)
  bool final_path_read = false; // the system named the opened folder (not on Windows XP)
  bool final_path_matches = false;
};

enum class FolderVerdict {
  kAccept,
  kLinkOnPath,       // the folder or a folder above it is a junction, symbolic link or mount point
  kOpenedElsewhere,  // the folder opened is not the one named
  kUserFolder,       // it holds something and belongs to someone other than the trusted owners
};

// The decision on gathered facts. A missing folder is accepted: the run makes
// it with its protection. The owners trusted are Administrators, SYSTEM and the
// account running the installer (elevated, so an administrator already).
FolderVerdict JudgeInstallFolder(const InstallFolderFacts& facts);

// The log's reason for a refusal.
std::wstring DescribeRefusal(FolderVerdict verdict, const InstallFolderFacts& facts,
                             const std::wstring& folder);

// Reads the facts of `folder`. When the folder exists and `hold` is given,
// it receives the folder's handle, opened without delete sharing so that the
// folder can neither be renamed nor deleted while it is held.
InstallFolderFacts ReadInstallFolderFacts(const std::wstring& folder, UniqueFile* hold = nullptr);

// The checks before the install starts: reads and judges the folder and logs
// a refusal. True when the install may go on.
bool CheckInstallFolder(const std::wstring& folder);

// Right before the copy: the folder is judged again (it may have been swapped
// since the first check), made with its protection when missing, protected
// whole and held open in `hold` (when given) for the rest of the run. 0, or the code that
// ends the run (logged): 119 for a refusal or a protection that did not take,
// 110 when the folder cannot be made. `made` (when given) receives the levels
// made here, outermost first, for the run to remove again when it fails.
int SecureInstallFolder(const std::wstring& folder, UniqueFile* hold,
                        std::vector<std::wstring>* made = nullptr);

// After a failed run: lets go of the folder and removes the levels the run
// made, innermost first, where they are empty again.
void ReleaseInstallFolder(UniqueFile* hold, std::vector<std::wstring>* made);

}  // namespace norvale
