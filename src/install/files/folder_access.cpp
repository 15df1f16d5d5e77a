// The access list of a fresh install folder.
#include "install/files/folder_access.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>

#include "common/unique_handle.h"

namespace norvale {

bool ProtectInstallFolder(const std::wstring& folder) {
  if (folder.empty()) return false;
  DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    if (SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr) != ERROR_SUCCESS) return false;
  } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return false;
  }
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(kInstallFolderSddl, SDDL_REVISION_1,
                                                            &descriptor, nullptr))
    return false;
  UniqueLocal owned(descriptor);
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  PSID owner = nullptr;
  if (!GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) || !present ||
      !GetSecurityDescriptorOwner(descriptor, &owner, &defaulted))
    return false;
  std::wstring path = folder;
  // The owner first: a user who owns the folder could otherwise rewrite the
  // list again (an owner may always change it).
  DWORD owner_error = SetNamedSecurityInfoW(&path[0], SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION,
                                            owner, nullptr, nullptr, nullptr);
  DWORD dacl_error = SetNamedSecurityInfoW(
      &path[0], SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
      nullptr, nullptr, dacl, nullptr);
  return owner_error == ERROR_SUCCESS && dacl_error == ERROR_SUCCESS;
}

}  // namespace norvale
