// A fresh folder under the temporary folder, removed with its contents.
#include "support/temp_folder.h"

#include <windows.h>

#include "common/unique_handle.h"
#include "support/test_paths.h"

namespace norvale::test {
namespace {

// Read-only files too; what cannot be deleted stays.
void RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW data;
  UniqueFind find(FindFirstFileW((folder + L"\\*").c_str(), &data));
  if (find) {
    do {
      const std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(path);
      else
        DeleteFileW(path.c_str());
    } while (FindNextFileW(find.get(), &data));
  }
  find.reset();
  RemoveDirectoryW(folder.c_str());
}

}  // namespace

TempFolder::TempFolder(const wchar_t* tag) {
  static LONG counter = 0;
  const std::wstring stem =
      TempPath() + L"norvale_" + tag + L"_" + std::to_wstring(GetCurrentProcessId()) + L"_";
  // A folder of that name may be left from an earlier run with the same process id.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    path_ = stem + std::to_wstring(InterlockedIncrement(&counter));
    if (CreateDirectoryW(path_.c_str(), nullptr)) break;
  }
}

TempFolder::~TempFolder() { RemoveTree(path_); }

}  // namespace norvale::test
