// What the elevated run trusts of the rollback folder and of the paths a
// journal names: the folder only when it is a real directory that only
// administrators could have made, a path only when nothing on its way below
// the install folder is a link and it still ends inside the install folder.
#pragma once

#include <windows.h>

#include <string>

#include "install/files/install_folder_guard.h"

namespace norvale {

struct RollbackFolderFacts {
  bool exists = false;
  bool is_directory = false;
  bool is_reparse_point = false;
  FolderOwner owner = FolderOwner::kUnknown;
  // The volume keeps owners and access lists (FS_PERSISTENT_ACLS). Where it
  // keeps none, anyone may write anything on it and an owner says nothing.
  bool volume_keeps_owners = true;
};
// The owners trusted are those of the install folder: Administrators, SYSTEM
// and the account that runs the installer (elevated, so an administrator).

enum class RollbackFolderVerdict {
  kAbsent,  // no earlier run left anything
  kUse,     // an earlier run's folder: its journal may be read
  kRefuse,  // planted or unknown: never read, never deleted
};

RollbackFolderVerdict DecideRollbackFolder(const RollbackFolderFacts& facts);

// The facts of `folder` (no trailing backslash), read without following a link.
RollbackFolderFacts ReadRollbackFolderFacts(const std::wstring& folder);

// True when every existing part of `relative` below `root` (with its trailing
// backslash) is a plain file or folder, no link, and the deepest existing part
// still lies below `root` when its final path is read through its handle.
bool IsPlainPathBelow(const std::wstring& root, const std::wstring& relative);

}  // namespace norvale
