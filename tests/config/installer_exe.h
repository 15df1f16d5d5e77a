// Opens the real Installer.exe beside the test program as a data file, so
// tests read the configuration resource that ships.
#pragma once

#include <windows.h>

#include <string>

#include "common/unique_handle.h"
#include "support/test_paths.h"

namespace norvale {

inline UniqueModule OpenInstallerExe() {
  std::wstring path = test::BinFile(L"Installer.exe");
  return UniqueModule(LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
}

}  // namespace norvale
