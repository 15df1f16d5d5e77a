// The access list of the install folder and of everything below it.
#include "install/files/folder_access.h"

#include <aclapi.h>
#include <sddl.h>

#include "common/folders.h"
#include "common/unique_handle.h"
#include "common/wstr.h"

namespace norvale {
namespace {

// MAX_PATH less an 8.3 file name and its separator: the first length
// CreateDirectoryW refuses.
constexpr size_t kFolderNameLimit = MAX_PATH - 12;

std::wstring WithoutTrailingSlash(std::wstring path) {
  while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  return path;
}

// The install folder's descriptor, parsed once per use.
class InstallFolderDescriptor {
 public:
  InstallFolderDescriptor() {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(kInstallFolderSddl, SDDL_REVISION_1,
                                                              &descriptor, nullptr))
      return;
    owned_.reset(descriptor);
    BOOL present = FALSE, defaulted = FALSE;
    if (!GetSecurityDescriptorDacl(descriptor, &present, &dacl_, &defaulted) || !present ||
        !GetSecurityDescriptorOwner(descriptor, &owner_, &defaulted))
      dacl_ = nullptr, owner_ = nullptr;
  }
  bool valid() const { return dacl_ != nullptr && owner_ != nullptr; }
  PSECURITY_DESCRIPTOR descriptor() const { return owned_.get(); }

  // The owner first: a user who owns an item could otherwise rewrite the
  // list again (an owner may always change it).
  DWORD ApplyTo(HANDLE item) const {
    DWORD error = SetSecurityInfo(item, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, owner_,
                                  nullptr, nullptr, nullptr);
    if (error != ERROR_SUCCESS) return error;
    return SetSecurityInfo(item, SE_FILE_OBJECT,
                           DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                           nullptr, nullptr, dacl_, nullptr);
  }

 private:
  UniqueLocal owned_;
  PACL dacl_ = nullptr;
  PSID owner_ = nullptr;
};

// Opens an item for its owner and list without following a link at its name.
// Only metadata access is asked for, so a file the product holds open without
// sharing can be protected as well.
UniqueFile OpenForSecurity(const std::wstring& path) {
  return UniqueFile(CreateFileW(path.c_str(), READ_CONTROL | WRITE_DAC | WRITE_OWNER |
                                                  FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                nullptr));
}

bool IsReparsePoint(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Gives one item the owner and the list through a handle; an item that turns
// out to be a link is left as it is.
ProtectOutcome ProtectItem(const std::wstring& path, const InstallFolderDescriptor& descriptor) {
  ProtectOutcome outcome;
  outcome.where = path;
  UniqueFile item = OpenForSecurity(path);
  BY_HANDLE_FILE_INFORMATION info = {};
  if (!item || !GetFileInformationByHandle(item.get(), &info)) {
    outcome.error = GetLastError();
  } else if (IsReparsePoint(info.dwFileAttributes)) {
    outcome.result = ProtectResult::kLinkInside;
  } else if ((outcome.error = descriptor.ApplyTo(item.get())) == ERROR_SUCCESS) {
    outcome.result = ProtectResult::kProtected;
  }
  return outcome;
}

// Protects `folder`, then walks what is in it. `folder` itself was found to be
// no link by the caller.
ProtectOutcome ProtectTree(const std::wstring& folder, const InstallFolderDescriptor& descriptor) {
  ProtectOutcome outcome = ProtectItem(folder, descriptor);
  if (outcome.result != ProtectResult::kProtected) return outcome;
  // The folder is protected before it is listed: nobody else can add an
  // entry to it while the walk goes on.
  WIN32_FIND_DATAW found;
  UniqueFind find(FindFirstFileW(JoinPath(folder, L"*").c_str(), &found));
  while (find) {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") {
      const std::wstring path = JoinPath(folder, name);
      ProtectOutcome inner;
      if (IsReparsePoint(found.dwFileAttributes)) {
        inner.where = path;
        inner.result = ProtectResult::kLinkInside;
      } else if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        inner = ProtectTree(path, descriptor);
      } else {
        inner = ProtectItem(path, descriptor);
      }
      if (inner.result != ProtectResult::kProtected) return inner;
    }
    if (!FindNextFileW(find.get(), &found)) break;
  }
  return outcome;
}

}  // namespace

bool CreateProtectedFolderTree(const std::wstring& folder, std::vector<std::wstring>* made) {
  const std::wstring path = WithoutTrailingSlash(folder);
  if (path.empty()) return false;
  // Windows makes no folder this long (without the "\\?\" form), and one
  // that long could hold no product file. Checked here rather than left to
  // the system: Wine makes such folders.
  if (path.size() >= kFolderNameLimit) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  InstallFolderDescriptor descriptor;
  if (!descriptor.valid()) return false;
  SECURITY_ATTRIBUTES attributes = {sizeof(attributes), descriptor.descriptor(), FALSE};
  // Each missing level, outermost first, made with the descriptor.
  size_t start = (path.size() >= 3 && path[1] == L':') ? 3 : 0;
  for (size_t cut = path.find_first_of(L"\\/", start);; cut = path.find_first_of(L"\\/", cut + 1)) {
    const std::wstring level = cut == std::wstring::npos ? path : path.substr(0, cut);
    if (level.size() > start) {
      DWORD found = 0;
      if (!EntryAttributes(level, &found)) {
        if (CreateDirectoryW(level.c_str(), &attributes)) {
          if (made != nullptr) made->push_back(level);
        } else if (GetLastError() != ERROR_ALREADY_EXISTS) {
          return false;
        }
      }
      if (EntryAttributes(level, &found) && IsReparsePoint(found)) {
        SetLastError(ERROR_CANT_ACCESS_FILE);
        return false;
      }
    }
    if (cut == std::wstring::npos) break;
  }
  return IsDirectory(path);
}

void RemoveMadeFolders(std::vector<std::wstring>* made) {
  for (auto it = made->rbegin(); it != made->rend(); ++it) RemoveDirectoryW(it->c_str());
  made->clear();
}

bool EntryAttributes(const std::wstring& path, DWORD* attributes) {
  if (path.find_first_of(L"*?") != std::wstring::npos) return false;
  WIN32_FIND_DATAW found;
  UniqueFind find(FindFirstFileW(path.c_str(), &found));
  if (!find) return false;
  *attributes = found.dwFileAttributes;
  return true;
}

ProtectOutcome ProtectInstallFolder(const std::wstring& folder) {
  const std::wstring path = WithoutTrailingSlash(folder);
  ProtectOutcome outcome;
  outcome.where = path;
  InstallFolderDescriptor descriptor;
  if (path.empty() || !descriptor.valid() || !CreateProtectedFolderTree(path)) {
    outcome.error = GetLastError();
    return outcome;
  }
  return ProtectTree(path, descriptor);
}

bool ProtectionStopsRun(ProtectResult result, bool persistent_acls) {
  switch (result) {
    case ProtectResult::kProtected: return false;
    case ProtectResult::kLinkInside: return true;
    case ProtectResult::kFailed: return persistent_acls;
  }
  return true;
}

bool VolumeKeepsAccessLists(const std::wstring& path) {
  wchar_t root[MAX_PATH] = {};
  DWORD flags = 0;
  if (!GetVolumePathNameW(path.c_str(), root, MAX_PATH) ||
      !GetVolumeInformationW(root, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0))
    return true;
  return (flags & FILE_PERSISTENT_ACLS) != 0;
}

}  // namespace norvale
