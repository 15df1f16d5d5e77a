// The report base address from the product's locale file.
#include "report/url_settings.h"

#include <windows.h>

#include "common/folders.h"
#include "common/wstr.h"
#include "productlib/product_abi.h"
#include "productlib/product_resources.h"
#include "productlib/product_files.h"

namespace norvale {
namespace {

std::wstring& Base() {
  static std::wstring base = kDefaultReportBase;
  return base;
}

constexpr const wchar_t* kLocaleFile = product_file::kUrlSettingsName;

std::wstring FindLocaleFile(const std::wstring& product_folder) {
  wchar_t language_folder[kLanguageFolderChars] = {};
  // Freed again at once: its object is already released, and keeping the
  // product's own file loaded would lock it against the update that replaces it.
  UniqueModule i18n =
      LoadI18nLibrary(JoinPath(product_folder, product_file::kLanguageLibrary), language_folder);
  language_folder[kLanguageFolderChars - 1] = L'\0';
  if (language_folder[0]) {
    std::wstring candidate = JoinPath(language_folder, kLocaleFile);
    if (IsFile(candidate)) return candidate;
  }
  std::wstring fallback = JoinPath(product_folder, product_file::kDefaultUrlSettings);
  return IsFile(fallback) ? fallback : std::wstring();
}

}  // namespace

void ApplyReportSettings(const ProductInfo& info) {
  if (info.product_folder.empty()) return;
  std::wstring locale = FindLocaleFile(info.product_folder);
  if (locale.empty()) return;
  UniqueModule data = LoadUrlSettingsLibrary(locale);
  std::wstring base = ReadUrlSettingsBase(data.get());
  if (!base.empty()) Base() = base;
}

std::wstring ReportBase() { return Base(); }

}  // namespace norvale
