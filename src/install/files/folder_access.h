// The access list of a fresh install folder. The product's default folder
// under Program Files lets only administrators and SYSTEM write; a folder
// the administrator named elsewhere (C:\Apps) may have been made, and filled,
// by any user beforehand, since the root of a system drive lets every user
// create folders. Such a folder gets the same protection before the first
// file is copied into it.
#pragma once

#include <string>

namespace norvale {

// Administrators own it; SYSTEM and Administrators have full control, Users
// read and run; nothing is inherited from above (a protected list), and the
// entries reach every file and folder below.
constexpr char kInstallFolderSddl[] =
    "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";

// Creates the folder when missing and gives it that owner and list. True on
// success (a folder whose file system keeps no access lists gives false and
// the install goes on).
bool ProtectInstallFolder(const std::wstring& folder);

}  // namespace norvale
