// The access list of the install folder. The product's default folder under
// Program Files lets only administrators and SYSTEM write; a folder the
// administrator named elsewhere (C:\Apps) may have been made, and filled, by
// any user beforehand, since the root of a system drive lets every user create
// folders. The folder and everything in it get the same protection before the
// first file is copied, on fresh installs and updates alike, and the folders
// the run makes have it from the moment they exist.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace norvale {

// Administrators own it; SYSTEM and Administrators have full control, Users
// read and run; nothing is inherited from above (a protected list), and the
// entries reach every file and folder below.
constexpr char kInstallFolderSddl[] =
    "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";

// Creates the folder and each missing parent with that descriptor at creation,
// so no other user ever holds a right to them. A folder someone else makes in
// the meantime is left to the install folder's check; a level that is a link
// stops the creation (false), so nothing is made through it. True when the
// folder is a directory afterwards. `made` (when given) receives the levels
// this call created, outermost first.
bool CreateProtectedFolderTree(const std::wstring& folder,
                               std::vector<std::wstring>* made = nullptr);

// Removes the levels CreateProtectedFolderTree made, innermost first, where
// they are empty; the list is cleared.
void RemoveMadeFolders(std::vector<std::wstring>* made);

// The attributes of the directory entry `path` itself, as a listing reports
// them: a link shows as a link even where opening it by name follows it.
// False when there is no such entry.
bool EntryAttributes(const std::wstring& path, DWORD* attributes);

enum class ProtectResult {
  kProtected,   // the folder and everything below carry the owner and the list
  kLinkInside,  // a link (junction, symbolic link, mount point) is inside: never followed
  kFailed,      // an item could not be opened or given the owner or the list
};

struct ProtectOutcome {
  ProtectResult result = ProtectResult::kFailed;
  std::wstring where;  // the item that stopped the walk
  DWORD error = 0;     // its Win32 error (kFailed)
};

// Creates the folder when missing, then gives it and every file and folder
// below, top down, the owner and the list, each by a handle that was opened
// without following a link. A link inside is neither followed nor removed:
// removing a junction by path follows it on some systems.
ProtectOutcome ProtectInstallFolder(const std::wstring& folder);

// Whether the run ends when the protection did not take. A link inside always
// ends it. A file system without persistent access lists (FAT, exFAT) cannot
// keep an owner or a list: any user may write there whatever the installer
// does, so the install goes on as it always has.
bool ProtectionStopsRun(ProtectResult result, bool persistent_acls);

// True when the volume holding `path` keeps access lists (FILE_PERSISTENT_ACLS);
// also true when that cannot be read, so that the protection is not skipped.
bool VolumeKeepsAccessLists(const std::wstring& path);

}  // namespace norvale
