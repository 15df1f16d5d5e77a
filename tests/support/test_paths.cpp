// Where a test program finds the build's binaries and the temporary folder.
#include "support/test_paths.h"

#include <windows.h>

namespace norvale::test {

std::wstring OwnExe() {
  wchar_t path[MAX_PATH + 1] = {};
  DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH + 1);
  return std::wstring(path, length);
}

std::wstring BinFolder() {
  std::wstring exe = OwnExe();
  size_t slash = exe.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : exe.substr(0, slash);
}

std::wstring BinFile(const std::wstring& name) { return BinFolder() + L"\\" + name; }

std::wstring TempPath() {
  wchar_t path[MAX_PATH + 1] = {};
  DWORD length = GetTempPathW(MAX_PATH + 1, path);
  return std::wstring(path, length);
}

}  // namespace norvale::test
