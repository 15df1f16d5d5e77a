// Opens the real Installer.exe beside the test program as a data file, so
// tests read the configuration resource that ships.
#pragma once

#include <windows.h>

#include <string>

#include "common/unique_handle.h"
#include "common/wstr.h"

namespace norvale {

inline UniqueModule OpenInstallerExe() {
  wchar_t self[MAX_PATH] = {};
  DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return UniqueModule();
  std::wstring path = JoinPath(FolderOf(self), L"Installer.exe");
  return UniqueModule(LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
}

}  // namespace norvale
