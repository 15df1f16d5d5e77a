// Where reports go: the maker's report endpoint, or the address the installed
// product's URL-settings locale file names instead.
#pragma once

#include <string>

#include "common/product_info.h"

namespace norvale {

constexpr wchar_t kDefaultReportBase[] = L"http://report.norvale.com/safei18n/";

// Looks for "UrlSettings.dll.locale" in the language folder the product's
// i18n library reports, else in "i18n\default" of the product folder, and
// takes its base address when the file is genuine. Called once at start-up.
void ApplyReportSettings(const ProductInfo& info);

// The base address in force (the default until a locale file replaced it).
std::wstring ReportBase();

}  // namespace norvale
