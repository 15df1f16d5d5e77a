// The product's language library and URL-settings locale file, used by the
// report settings; both only after the base library has been tried and the
// file is vouched for.
#pragma once

#include <windows.h>

#include <string>

#include "common/unique_handle.h"

namespace norvale {

// Loads the i18n library at `path`; its "CreateI18N" object gets slot 8
// called with `argument` (for the stand-in and the product: a buffer of
// kLanguageFolderChars wide characters that receives the language folder).
// Empty when refused, not loadable or without "CreateI18N".
UniqueModule LoadI18nLibrary(const std::wstring& path, void* argument);

// Loads the URL-settings locale file at `path` as a data file.
UniqueModule LoadUrlSettingsLibrary(const std::wstring& path);

// String resource 1001 (the report base address) of a loaded locale file;
// empty when missing.
std::wstring ReadUrlSettingsBase(HMODULE locale);

}  // namespace norvale
