// Loading the product's language library and URL-settings locale file.
#include "productlib/product_resources.h"

#include "productlib/held_product_file.h"
#include "productlib/product_abi.h"
#include "productlib/public_dll_helper.h"
#include "productlib/self_protection.h"
#include "productlib/trusted_files.h"

namespace norvale {
namespace {

// Start-up makes the first base library attempt; before it nothing can vouch.
// The file is held from the check to its load (empty: not to be used).
UniqueFile HoldIfMayUse(const std::wstring& path) {
  if (!BaseLibrary().Attempted()) return UniqueFile();
  UniqueFile held = HoldProductFile(path);
  if (!held || !(QueryProcessTrust() || VerifyProductFile(path))) return UniqueFile();
  return held;
}

}  // namespace

UniqueModule LoadI18nLibrary(const std::wstring& path, void* argument) {
  UniqueFile held = HoldIfMayUse(path);
  if (!held) return UniqueModule();
  UniqueModule library(LoadLibraryW(path.c_str()));
  if (!library) return library;
  auto create = reinterpret_cast<CreateI18nFn>(
      reinterpret_cast<void*>(GetProcAddress(library.get(), kCreateI18nExport)));
  if (!create) return UniqueModule();
  II18n* i18n = nullptr;
  create(&i18n);
  if (i18n) {
    i18n->GetLanguageFolder(argument);
    i18n->Release();
  }
  return library;
}

UniqueModule LoadUrlSettingsLibrary(const std::wstring& path) {
  UniqueFile held = HoldIfMayUse(path);
  if (!held) return UniqueModule();
  return UniqueModule(LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
}

std::wstring ReadUrlSettingsBase(HMODULE locale) {
  if (!locale) return {};
  // Length 0 returns a read-only pointer to the resource text itself.
  const wchar_t* text = nullptr;
  int length = LoadStringW(locale, kUrlSettingsBaseStringId, reinterpret_cast<LPWSTR>(&text), 0);
  if (length <= 0 || !text) return {};
  return std::wstring(text, static_cast<size_t>(length));
}

}  // namespace norvale
