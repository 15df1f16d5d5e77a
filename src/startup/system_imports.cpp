// Import slots filled by the program itself for the libraries Windows does
// not protect as known libraries on every system it runs on (version.dll,
// netapi32.dll, comctl32.dll, crypt32.dll, oleacc.dll, and urlmon.dll, which
// Windows 8 and later no longer count among them):
// a static import
// of either would be looked up in the program's folder before the program
// runs a single line. Defining the slots here keeps the linker from taking
// them from the import libraries, and each function behind a slot loads the
// library from the system folder on first use.
#include "startup/system_imports.h"

#include <commctrl.h>
#include <nb30.h>
#include <unknwn.h>
#include <urlmon.h>
#include <wincrypt.h>

#include <string>

namespace norvale {
namespace {

FARPROC SystemFunction(const wchar_t* library, const char* name) {
  HMODULE module = LoadSystemLibrary(library);
  return module ? GetProcAddress(module, name) : nullptr;
}

template <typename Fn>
Fn Resolve(const wchar_t* library, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(SystemFunction(library, name)));
}

using VersionSizeFn = DWORD(WINAPI*)(LPCWSTR, LPDWORD);
using VersionInfoFn = BOOL(WINAPI*)(LPCWSTR, DWORD, DWORD, LPVOID);
using VerQueryFn = BOOL(WINAPI*)(LPCVOID, LPCWSTR, LPVOID*, PUINT);
using NetbiosFn = UCHAR(WINAPI*)(PNCB);
using InitControlsFn = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
using BinaryToStringFn = BOOL(WINAPI*)(const BYTE*, DWORD, DWORD, LPWSTR, DWORD*);
using StringToBinaryFn = BOOL(WINAPI*)(LPCWSTR, DWORD, DWORD, BYTE*, DWORD*, DWORD*, DWORD*);
using DecodeObjectFn = BOOL(WINAPI*)(DWORD, LPCSTR, const BYTE*, DWORD, DWORD, PCRYPT_DECODE_PARA,
                                     void*, DWORD*);
using ImportKeyInfoFn = BOOL(WINAPI*)(HCRYPTPROV, DWORD, PCERT_PUBLIC_KEY_INFO, HCRYPTKEY*);
using StdAccessibleFn = HRESULT(WINAPI*)(HWND, LONG, REFIID, void**);
using LresultFromObjectFn = LRESULT(WINAPI*)(REFIID, WPARAM, LPUNKNOWN);
using DownloadToCacheFn = HRESULT(WINAPI*)(LPUNKNOWN, LPCWSTR, LPWSTR, DWORD, DWORD,
                                           LPBINDSTATUSCALLBACK);

// By bare name, after RestrictLibrarySearch: the program's manifest still
// picks version 6 of the common controls, and whatever they load in turn
// comes from the system folder too (a static import would have loaded them,
// and uxtheme.dll with them, before the search was restricted).
BOOL WINAPI SystemInitCommonControlsEx(const INITCOMMONCONTROLSEX* controls) {
  static const HMODULE module = LoadLibraryW(L"comctl32.dll");
  static const InitControlsFn fn =
      module ? reinterpret_cast<InitControlsFn>(reinterpret_cast<void*>(
                   GetProcAddress(module, "InitCommonControlsEx")))
             : nullptr;
  return fn ? fn(controls) : FALSE;
}

// The referral link's CryptoAPI helpers; a missing library fails like the call.
BOOL WINAPI SystemCryptBinaryToStringW(const BYTE* bytes, DWORD size, DWORD flags, LPWSTR text,
                                       DWORD* length) {
  static const BinaryToStringFn fn = Resolve<BinaryToStringFn>(L"crypt32.dll", "CryptBinaryToStringW");
  if (fn) return fn(bytes, size, flags, text, length);
  SetLastError(ERROR_PROC_NOT_FOUND);
  return FALSE;
}

BOOL WINAPI SystemCryptStringToBinaryW(LPCWSTR text, DWORD length, DWORD flags, BYTE* bytes,
                                       DWORD* size, DWORD* skip, DWORD* used_flags) {
  static const StringToBinaryFn fn = Resolve<StringToBinaryFn>(L"crypt32.dll", "CryptStringToBinaryW");
  if (fn) return fn(text, length, flags, bytes, size, skip, used_flags);
  SetLastError(ERROR_PROC_NOT_FOUND);
  return FALSE;
}

BOOL WINAPI SystemCryptDecodeObjectEx(DWORD encoding, LPCSTR type, const BYTE* encoded,
                                      DWORD encoded_size, DWORD flags, PCRYPT_DECODE_PARA para,
                                      void* info, DWORD* info_size) {
  static const DecodeObjectFn fn = Resolve<DecodeObjectFn>(L"crypt32.dll", "CryptDecodeObjectEx");
  if (fn) return fn(encoding, type, encoded, encoded_size, flags, para, info, info_size);
  SetLastError(ERROR_PROC_NOT_FOUND);
  return FALSE;
}

BOOL WINAPI SystemCryptImportPublicKeyInfo(HCRYPTPROV provider, DWORD encoding,
                                           PCERT_PUBLIC_KEY_INFO info, HCRYPTKEY* key) {
  static const ImportKeyInfoFn fn =
      Resolve<ImportKeyInfoFn>(L"crypt32.dll", "CryptImportPublicKeyInfo");
  if (fn) return fn(provider, encoding, info, key);
  SetLastError(ERROR_PROC_NOT_FOUND);
  return FALSE;
}

// The reports' requests; a missing library fails like a request that could
// not be made.
HRESULT WINAPI SystemURLDownloadToCacheFileW(LPUNKNOWN caller, LPCWSTR url, LPWSTR file,
                                             DWORD file_chars, DWORD reserved,
                                             LPBINDSTATUSCALLBACK callback) {
  static const DownloadToCacheFn fn =
      Resolve<DownloadToCacheFn>(L"urlmon.dll", "URLDownloadToCacheFileW");
  return fn ? fn(caller, url, file, file_chars, reserved, callback)
            : HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
}

}  // namespace

// Called through the plain name or the import slot, as each header declares.
DWORD WINAPI SystemGetFileVersionInfoSizeW(LPCWSTR file, LPDWORD handle) {
  static const VersionSizeFn fn = Resolve<VersionSizeFn>(L"version.dll", "GetFileVersionInfoSizeW");
  if (fn) return fn(file, handle);
  SetLastError(ERROR_PROC_NOT_FOUND);
  return 0;
}

BOOL WINAPI SystemGetFileVersionInfoW(LPCWSTR file, DWORD handle, DWORD size, LPVOID data) {
  static const VersionInfoFn fn = Resolve<VersionInfoFn>(L"version.dll", "GetFileVersionInfoW");
  if (fn) return fn(file, handle, size, data);
  SetLastError(ERROR_PROC_NOT_FOUND);
  return FALSE;
}

BOOL WINAPI SystemVerQueryValueW(LPCVOID block, LPCWSTR sub_block, LPVOID* buffer, PUINT length) {
  static const VerQueryFn fn = Resolve<VerQueryFn>(L"version.dll", "VerQueryValueW");
  if (fn) return fn(block, sub_block, buffer, length);
  SetLastError(ERROR_PROC_NOT_FOUND);
  return FALSE;
}

UCHAR WINAPI SystemNetbios(PNCB ncb) {
  static const NetbiosFn fn = Resolve<NetbiosFn>(L"netapi32.dll", "Netbios");
  return fn ? fn(ncb) : static_cast<UCHAR>(NRC_SYSTEM);
}

HMODULE LoadSystemLibrary(const wchar_t* name) {
  wchar_t folder[MAX_PATH];
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  const std::wstring path = std::wstring(folder, length) + L"\\" + name;
  return LoadLibraryW(path.c_str());
}

void RestrictLibrarySearch() {
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  using SetDefaultDirsFn = BOOL(WINAPI*)(DWORD);
  using SetDllDirectoryFn = BOOL(WINAPI*)(LPCWSTR);
  auto set_default = reinterpret_cast<SetDefaultDirsFn>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
  if (set_default && set_default(LOAD_LIBRARY_SEARCH_SYSTEM32)) return;
  auto set_directory = reinterpret_cast<SetDllDirectoryFn>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "SetDllDirectoryW")));
  if (set_directory) set_directory(L"");
}

// The screen readers' object of a window; without the library a reader gets
// nothing, as on a system without accessibility.
HRESULT WINAPI SystemCreateStdAccessibleObject(HWND window, LONG object, REFIID iid, void** out) {
  static const StdAccessibleFn fn =
      Resolve<StdAccessibleFn>(L"oleacc.dll", "CreateStdAccessibleObject");
  if (out) *out = nullptr;
  return fn ? fn(window, object, iid, out) : E_NOTIMPL;
}

LRESULT WINAPI SystemLresultFromObject(REFIID iid, WPARAM wparam, LPUNKNOWN object) {
  static const LresultFromObjectFn fn =
      Resolve<LresultFromObjectFn>(L"oleacc.dll", "LresultFromObject");
  return fn ? fn(iid, wparam, object) : static_cast<LRESULT>(E_NOTIMPL);
}

}  // namespace norvale

// version.h, nb30.h and oleacc.h declare these without dllimport: code calls them by
// their plain names.
extern "C" DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR file, LPDWORD handle) {
  return norvale::SystemGetFileVersionInfoSizeW(file, handle);
}
extern "C" BOOL WINAPI GetFileVersionInfoW(LPCWSTR file, DWORD handle, DWORD size, LPVOID data) {
  return norvale::SystemGetFileVersionInfoW(file, handle, size, data);
}
extern "C" BOOL WINAPI VerQueryValueW(LPCVOID block, LPCWSTR sub_block, LPVOID* buffer,
                                      PUINT length) {
  return norvale::SystemVerQueryValueW(block, sub_block, buffer, length);
}
extern "C" UCHAR WINAPI Netbios(PNCB ncb) { return norvale::SystemNetbios(ncb); }
// oleacc.h too.
extern "C" HRESULT WINAPI CreateStdAccessibleObject(HWND window, LONG object, REFIID iid,
                                                    void** out) {
  return norvale::SystemCreateStdAccessibleObject(window, object, iid, out);
}
extern "C" LRESULT WINAPI LresultFromObject(REFIID iid, WPARAM wparam, LPUNKNOWN object) {
  return norvale::SystemLresultFromObject(iid, wparam, object);
}

// urlmon.h too.
extern "C" HRESULT WINAPI URLDownloadToCacheFileW(LPUNKNOWN caller, LPCWSTR url, LPWSTR file,
                                                  DWORD file_chars, DWORD reserved,
                                                  LPBINDSTATUSCALLBACK callback) {
  return norvale::SystemURLDownloadToCacheFileW(caller, url, file, file_chars, reserved, callback);
}

// The import slots, for code that calls through them.
#define NORVALE_IMPORT_SLOT(type, slot, function) \
  extern "C" type const norvale_slot_##function asm(slot); \
  extern "C" type const norvale_slot_##function = &norvale::System##function;

NORVALE_IMPORT_SLOT(norvale::VersionSizeFn, "__imp__GetFileVersionInfoSizeW@8", GetFileVersionInfoSizeW)
NORVALE_IMPORT_SLOT(norvale::VersionInfoFn, "__imp__GetFileVersionInfoW@16", GetFileVersionInfoW)
NORVALE_IMPORT_SLOT(norvale::VerQueryFn, "__imp__VerQueryValueW@16", VerQueryValueW)
NORVALE_IMPORT_SLOT(norvale::NetbiosFn, "__imp__Netbios@4", Netbios)
NORVALE_IMPORT_SLOT(norvale::InitControlsFn, "__imp__InitCommonControlsEx@4", InitCommonControlsEx)
NORVALE_IMPORT_SLOT(norvale::BinaryToStringFn, "__imp__CryptBinaryToStringW@20", CryptBinaryToStringW)
NORVALE_IMPORT_SLOT(norvale::StringToBinaryFn, "__imp__CryptStringToBinaryW@28", CryptStringToBinaryW)
NORVALE_IMPORT_SLOT(norvale::DecodeObjectFn, "__imp__CryptDecodeObjectEx@32", CryptDecodeObjectEx)
NORVALE_IMPORT_SLOT(norvale::ImportKeyInfoFn, "__imp__CryptImportPublicKeyInfo@16", CryptImportPublicKeyInfo)
NORVALE_IMPORT_SLOT(norvale::DownloadToCacheFn, "__imp__URLDownloadToCacheFileW@24", URLDownloadToCacheFileW)
