// Stand-in for the product's base library "Devavirozir.dll": the export block
// handed out by "InitLibs" (open a file, vouch for a product file, the Windows
// version) and the file-trust object made by "CreateObject".
#include <windows.h>

#include "file_trust_object.h"
#include "payload/image/image_signature.h"
#include "productlib/product_abi.h"
#include "standin_exports.h"
#include "standin_record.h"

namespace norvale {
namespace standin {
namespace {

constexpr wchar_t kLibrary[] = L"Devavirozir.dll";

BOOL WINAPI OpenFileExport(HWND window, const wchar_t* verb, const wchar_t* file,
                           const wchar_t* parameters, const wchar_t* directory, int show) {
  RecordCall(kLibrary, L"OpenFile",
             {Arg(verb), Arg(file), Arg(parameters), Arg(directory), Arg(static_cast<long long>(show))});
  return OpenFileLikeShell(window, verb, file, parameters, directory, show);
}

#ifndef NORVALE_STANDIN_NO_VERIFY_EXPORT
BOOL WINAPI VerifyFileExport(const wchar_t* path, int* kind) {
  int found = kImageKindNone;
  bool verified = path && CheckImageSignature(path, &found);
  if (kind) *kind = found;
  RecordCall(kLibrary, L"VerifyFile", {Arg(path), Arg(static_cast<long long>(found))});
  return verified ? TRUE : FALSE;
}
#endif

using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOEXW*);

// The version as the kernel reports it, untouched by compatibility shims.
BOOL WINAPI OsVersionExport(OSVERSIONINFOEXW* info, DWORD reserved) {
  RecordCall(kLibrary, L"OsVersion",
             {Arg(static_cast<long long>(info ? info->dwOSVersionInfoSize : 0)),
              Arg(static_cast<long long>(reserved))});
  if (!info || info->dwOSVersionInfoSize != kOsVersionInfoSize) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto rtl_get_version = reinterpret_cast<RtlGetVersionFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
  if (!rtl_get_version) return FALSE;
  OSVERSIONINFOEXW version = {};
  version.dwOSVersionInfoSize = kOsVersionInfoSize;
  if (rtl_get_version(&version) != 0) return FALSE;
  *info = version;
  return TRUE;
}

}  // namespace
}  // namespace standin
}  // namespace norvale

using namespace norvale;
using namespace norvale::standin;

extern "C" __declspec(dllexport) int WINAPI InitLibs(ExportBlock* block) {
  RecordCall(kLibrary, L"InitLibs",
             {ThisModulePath(), Arg(static_cast<long long>(block ? block->count : 0))});
  // Entries the product does not hand to the installer stay empty.
  void* table[kBaseOsVersionIndex + 1] = {};
  table[kBaseOpenFileIndex] = reinterpret_cast<void*>(&OpenFileExport);
#ifndef NORVALE_STANDIN_NO_VERIFY_EXPORT
  table[kBaseVerifyFileIndex] = reinterpret_cast<void*>(&VerifyFileExport);
#endif
  table[kBaseOsVersionIndex] = reinterpret_cast<void*>(&OsVersionExport);
  return FillExportBlock(block, table, kBaseOsVersionIndex + 1);
}

extern "C" __declspec(dllexport) HRESULT WINAPI CreateObject(const GUID* class_id, void** object) {
  RecordCall(kLibrary, L"CreateObject");
  if (!class_id || !object) return E_POINTER;
  *object = nullptr;
  if (*class_id != kFileTrustClassId) return CLASS_E_CLASSNOTAVAILABLE;
  IFileTrust* trust = NewFileTrustObject();
  if (!trust) return E_OUTOFMEMORY;
  *object = trust;
  return S_OK;
}
