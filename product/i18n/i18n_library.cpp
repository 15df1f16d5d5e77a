// Stand-in for the product's language library "i18n.dll": "CreateI18N" makes
// the object that names the product's current language folder,
// "<library folder>\i18n\<language>\", the language coming from section "UI"
// of the product's config.ini ("en" when none is set).
#include <windows.h>

#include <new>
#include <string>

#include "common/wstr.h"
#include "productlib/product_abi.h"
#include "standin_exports.h"
#include "standin_object.h"
#include "standin_record.h"

namespace {

using namespace norvale;
using namespace norvale::standin;

constexpr wchar_t kLibrary[] = L"i18n.dll";

// The folder is that of this library file, and config.ini is read from beside it.
std::wstring CurrentLanguageFolder() {
  std::wstring folder = FolderOf(ThisModulePath());
  wchar_t language[64] = {};
  // The default covers a missing key or file; the buffer cuts longer language names to 63
  // characters.
  GetPrivateProfileStringW(L"UI", L"language", L"en", language, 64,
                           JoinPath(folder, L"config.ini").c_str());
  // A key that is present but empty yields an empty string rather than the default, so it is
  // replaced here.
  if (language[0] == L'\0') lstrcpyW(language, L"en");
  // For example, a library in C:\P with language=de gives C:\P\i18n\de\.
  return folder + L"\\i18n\\" + language + L"\\";
}

class CI18n final : public CStandInObject<II18n> {
 public:
  HRESULT STDMETHODCALLTYPE Reserved3() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved4() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved5() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved6() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved7() override { return E_NOTIMPL; }

  HRESULT STDMETHODCALLTYPE GetLanguageFolder(void* argument) override {
    std::wstring folder = CurrentLanguageFolder();
    // The call is recorded before the checks, so even a call with a null buffer appears in the
    // log.
    RecordCall(kLibrary, L"I18N.GetLanguageFolder", {HexArg(reinterpret_cast<UINT_PTR>(argument)), folder});
    if (!argument) return E_POINTER;
    // The caller's buffer is taken to hold kLanguageFolderChars characters; a folder that would
    // need all of them plus the terminator is refused rather than cut short.
    if (folder.size() >= kLanguageFolderChars) return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    lstrcpynW(static_cast<wchar_t*>(argument), folder.c_str(), kLanguageFolderChars);
    return S_OK;
  }

 private:
  // Private, so only Release, when the count reaches zero, deletes the object.
  ~CI18n() override = default;
};

}  // namespace

extern "C" __declspec(dllexport) HRESULT WINAPI CreateI18N(II18n** object) {
  RecordCall(kLibrary, L"CreateI18N");
  if (!object) return E_POINTER;
  *object = new (std::nothrow) CI18n();
  // On allocation failure *object is left null as well.
  return *object ? S_OK : E_OUTOFMEMORY;
}
