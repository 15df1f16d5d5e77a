// Workspace creation with its fallback folder.
#include "startup/workspace.h"

#include <windows.h>
#include <shlobj.h>

#include <ctime>

#include "common/folders.h"
#include "common/private_folder.h"
#include "common/wstr.h"
#include "install/files/delayed_delete.h"
#include "payload/held_file.h"

namespace norvale {
namespace {

constexpr int kBaseLibraryResource = 504;

std::wstring FreshName() {
  return WorkspaceName(static_cast<int32_t>(time(nullptr)), static_cast<int32_t>(GetTickCount()));
}

// Creates a new private folder under `parent` and writes the library into
// it. A name already taken (perhaps by a planted link) is never used.
bool FillWorkspace(const std::wstring& parent, Workspace* workspace) {
  CreateFolderTree(parent);
  workspace->folder = CreateFreshPrivateFolder(parent, [](int attempt) {
    return attempt == 0 ? FreshName()
                        : WorkspaceName(static_cast<int32_t>(time(nullptr)), UnpredictableNumber());
  });
  if (workspace->folder.empty()) return false;
  workspace->library = JoinPath(workspace->folder, kBaseLibraryName);
  workspace->library_file = WriteHeldResource(L"FILE", kBaseLibraryResource, workspace->library.c_str());
  return workspace->library_file.valid();
}

}  // namespace

std::wstring WorkspaceName(int32_t seconds, int32_t ticks) {
  return FormatW(L"%08d_%08d_base", static_cast<int>(seconds), static_cast<int>(ticks));
}

bool PrepareWorkspace(const std::wstring& temp_folder, Workspace* workspace) {
  if (FillWorkspace(temp_folder, workspace)) return true;
  // Only a folder this run made is ours to remove.
  if (!workspace->folder.empty()) ScheduleFolderDeletion(workspace->folder);
  *workspace = Workspace();
  wchar_t common[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, nullptr,
                              SHGFP_TYPE_CURRENT, common)))
    return false;
  return FillWorkspace(common, workspace);
}

}  // namespace norvale
