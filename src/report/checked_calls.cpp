// Product files loaded, opened and entered only once vouched for.
#include "report/checked_calls.h"

#include <shellapi.h>

#include "common/wstr.h"
#include "productlib/product_abi.h"
#include "productlib/trusted_files.h"
#include "report/damaged_file_notice.h"

namespace norvale {

HMODULE LoadLibraryChecked(const std::wstring& path) {
  if (!IsTrustedFile(path)) {
    ShowDamagedFileNotice(path);
    return nullptr;
  }
  return LoadLibraryW(path.c_str());
}

HINSTANCE ShellExecuteChecked(HWND window, const wchar_t* verb, const wchar_t* file,
                              const wchar_t* parameters, const wchar_t* directory, int show) {
  std::wstring path = file ? file : L"";
  if (!IsTrustedFile(path)) {
    ShowDamagedFileNotice(path);
    return nullptr;
  }
  return ShellExecuteW(window, verb, file, parameters, directory, show);
}

int CallLibraryExport(const std::wstring& path, const std::wstring& name) {
  // The library stays loaded: what the entry started may still run from it.
  HMODULE library = LoadLibraryChecked(path);
  if (!library) return 0;
  std::string export_name = WideToUtf8(name);
  auto entry = reinterpret_cast<LibraryEntryFn>(
      reinterpret_cast<void*>(GetProcAddress(library, export_name.c_str())));
  return entry ? entry(path.c_str(), name.c_str()) : 0;
}

}  // namespace norvale
