// Export-block filling and file opening shared by the stand-in libraries.
#include "standin_exports.h"

#include <shellapi.h>

namespace norvale {
namespace standin {

int FillExportBlock(ExportBlock* block, void* const* table, DWORD count) {
  // Nothing is written unless the block exists, the table fits the capacity and the caller offers
  // at least count slots; offering 2 slots for a 3-entry table returns 1.
  if (!block || count > kExportBlockCapacity || block->count < count) return 1;
  for (DWORD i = 0; i < count; ++i) block->functions[i] = table[i];
  block->count = count;
  return 0;
}

BOOL OpenFileLikeShell(HWND window, const wchar_t* verb, const wchar_t* file,
                       const wchar_t* parameters, const wchar_t* directory, int show) {
  HINSTANCE result = ShellExecuteW(window, verb, file, parameters, directory, show);
  // ShellExecuteW reports success with a value above 32; smaller values are error codes.
  return reinterpret_cast<INT_PTR>(result) > 32 ? TRUE : FALSE;
}

std::wstring ThisModulePath() {
  HMODULE self = nullptr;
  // The address of this function finds the DLL that holds it rather than the host program; the
  // unchanged reference count means nothing needs freeing.
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&ThisModulePath), &self)) {
    return {};
  }
  wchar_t path[MAX_PATH + 1] = {};
  DWORD n = GetModuleFileNameW(self, path, MAX_PATH + 1);
  // A truncated name comes back as MAX_PATH + 1 characters and is refused, while a path of exactly
  // MAX_PATH characters still fits.
  return (n == 0 || n > MAX_PATH) ? std::wstring() : std::wstring(path, n);
}

}  // namespace standin
}  // namespace norvale
