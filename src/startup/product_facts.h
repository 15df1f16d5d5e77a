// Gathers the facts of an existing installation at start-up.
#pragma once

#include <windows.h>

#include <string>

#include "common/product_info.h"

namespace norvale {

// "%d.%d.%d.%d" of the two 32-bit file version words.
std::wstring FormatFileVersion(DWORD ms, DWORD ls);
// The text between the first "(" and the first ")" after it; "Professional"
// when the name or either bracket is missing.
std::wstring EditionFromProductName(const std::wstring& product_name);
// "%d.%d-x64" under 64-bit Windows, else "%d.%d-x86".
std::wstring FormatOsText(DWORD major, DWORD minor, bool wow64);

// Fills every field: product folder from App Paths, version and edition from
// VXVer.dll, language and channel from the product's config.ini, the OS text
// (base library first) and the machine identifier.
ProductInfo GatherProductInfo();

// Gathers the facts again into the process's record and hands the product
// folder to the trust checks: at start-up, and after the install has
// registered the product it just copied.
void RefreshProductInfo();

}  // namespace norvale
