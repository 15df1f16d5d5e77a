// The calling contract between the installer and the product's own libraries
// and driver: export names and indices, entry types, object layouts and
// control codes. The installer and the stand-in product both build on it.
#pragma once

#include <windows.h>
#include <unknwn.h>

namespace norvale {

// "InitLibs" fills a block of up to 256 function pointers and leaves in
// `count` how many of them it knows; 0 means success. The caller presets the
// count to the block's capacity.
constexpr DWORD kExportBlockCapacity = 256;
struct ExportBlock {
  DWORD count;
  void* functions[kExportBlockCapacity];
};
using InitLibsFn = int(WINAPI*)(ExportBlock* block);

// "CreateObject": makes an object of the given class.
using CreateObjectFn = HRESULT(WINAPI*)(const GUID* class_id, void** object);

constexpr char kInitLibsExport[] = "InitLibs";
constexpr char kCreateObjectExport[] = "CreateObject";
constexpr char kCreateI18nExport[] = "CreateI18N";

// Indices of the export block.
constexpr DWORD kBaseOpenFileIndex = 3;     // like ShellExecuteW
constexpr DWORD kBaseVerifyFileIndex = 10;  // vouches for a product file
constexpr DWORD kBaseOsVersionIndex = 11;   // the Windows version
constexpr DWORD kUtilOpenFileIndex = 3;     // like ShellExecuteW

// Opens a file like ShellExecuteW; nonzero means opened.
using OpenFileFn = BOOL(WINAPI*)(HWND window, const wchar_t* verb, const wchar_t* file,
                                 const wchar_t* parameters, const wchar_t* directory, int show);
// Nonzero when the file is a genuine product file; `kind` receives the kind
// of signature it carries (-1 when none).
using VerifyFileFn = BOOL(WINAPI*)(const wchar_t* path, int* kind);
// Fills the version fields of an OSVERSIONINFOEXW whose size field is 284;
// the second argument is reserved and 0. Nonzero means filled.
using OsVersionFn = BOOL(WINAPI*)(OSVERSIONINFOEXW* info, DWORD reserved);
constexpr DWORD kOsVersionInfoSize = 284;
static_assert(sizeof(OSVERSIONINFOEXW) == kOsVersionInfoSize, "OSVERSIONINFOEXW layout");

// The file-trust object of the base library.
// {6066F80A-4B6D-4D49-B5DC-DB9D1DD07253}
constexpr GUID kFileTrustClassId = {
    0x6066F80A, 0x4B6D, 0x4D49, {0xB5, 0xDC, 0xDB, 0x9D, 0x1D, 0xD0, 0x72, 0x53}};

// Properties the object answers after a check.
constexpr DWORD kTrustPropertyResource = 3;     // 0x300 in bits 8-11: signature resource
constexpr DWORD kTrustPropertyCertificate = 4;  // 2 or 3 in bits 12-15: certificate entry
constexpr DWORD kTrustPropertyBlock = 5;        // 0x30000 in bits 16-19: appended block

struct IFileTrust : public IUnknown {
  // Slot 3: checks a file; flags is 0. Nonzero when the file is trusted.
  virtual LONG STDMETHODCALLTYPE CheckFile(const wchar_t* path, DWORD flags) = 0;
  // Slots 4 to 20 belong to the product and are not called by the installer.
  virtual HRESULT STDMETHODCALLTYPE Reserved4() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved5() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved6() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved7() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved8() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved9() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved10() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved11() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved12() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved13() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved14() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved15() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved16() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved17() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved18() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved19() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved20() = 0;
  // Slot 21: a property of the last checked file.
  virtual HRESULT STDMETHODCALLTYPE GetProperty(DWORD id, DWORD* value) = 0;
};

// The i18n library's object. "CreateI18N" receives the address of the object
// pointer.
constexpr DWORD kLanguageFolderChars = 260;
struct II18n : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Reserved3() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved4() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved5() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved6() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved7() = 0;
  // Slot 8: writes the product's current language folder (with a trailing
  // backslash, at most kLanguageFolderChars characters with the terminator)
  // into the wide-character buffer the caller passes.
  virtual HRESULT STDMETHODCALLTYPE GetLanguageFolder(void* argument) = 0;
};
using CreateI18nFn = HRESULT(WINAPI*)(II18n** object);

// The URL-settings locale file: string resource with the report base address.
constexpr UINT kUrlSettingsBaseStringId = 1001;

// A named entry of a product library (for example "Install" of the
// protection proxy) receives the library path and the entry name.
using LibraryEntryFn = int(WINAPI*)(const wchar_t* path, const wchar_t* name);

// The self-protection driver.
constexpr wchar_t kSelfProtectionDevice[] = L"\\\\.\\NorvaleSelfProtection";
constexpr DWORD kQueryProcessTrustCode = 0x22204C;  // in: process id, out: 32-bit verdict
constexpr DWORD kQuerySelfProtectionCode = 0x222050;  // in: process id, out: 32-bit state

}  // namespace norvale
