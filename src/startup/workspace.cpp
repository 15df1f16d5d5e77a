// Workspace creation with its fallback folder.
#include "startup/workspace.h"

#include <windows.h>
#include <shlobj.h>

#include <ctime>

#include "common/wstr.h"
#include "install/delayed_delete.h"
#include "payload/container.h"

namespace norvale {
namespace {

constexpr int kBaseLibraryResource = 504;

bool WriteBaseLibraryResource(const wchar_t* path) {
  return ExtractResource(L"FILE", kBaseLibraryResource, path);
}

bool (*g_write_library)(const wchar_t*) = &WriteBaseLibraryResource;

std::wstring FreshName() {
  return WorkspaceName(static_cast<int32_t>(time(nullptr)), static_cast<int32_t>(GetTickCount()));
}

// Creates the folder under `parent` and writes the library into it.
bool FillWorkspace(const std::wstring& parent, Workspace* workspace) {
  workspace->folder = JoinPath(parent, FreshName());
  workspace->library = JoinPath(workspace->folder, kBaseLibraryName);
  // By-name export on every Windows (SHCreateDirectory is by ordinal only on
  // older ones); the folder may exist, the write decides.
  SHCreateDirectoryExW(nullptr, workspace->folder.c_str(), nullptr);
  return g_write_library(workspace->library.c_str());
}

}  // namespace

std::wstring WorkspaceName(int32_t seconds, int32_t ticks) {
  return FormatW(L"%08d_%08d_base", static_cast<int>(seconds), static_cast<int>(ticks));
}

bool PrepareWorkspace(const std::wstring& temp_folder, Workspace* workspace) {
  if (FillWorkspace(temp_folder, workspace)) return true;
  ScheduleFolderDeletion(workspace->folder);
  *workspace = Workspace();
  wchar_t common[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, nullptr,
                              SHGFP_TYPE_CURRENT, common)))
    return false;
  return FillWorkspace(common, workspace);
}

void SetBaseLibraryWriter(bool (*write)(const wchar_t*)) {
  g_write_library = write ? write : &WriteBaseLibraryResource;
}

}  // namespace norvale
