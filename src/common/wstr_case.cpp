// Wide-string case helpers: plain C runtime calls, no Windows API, so the
// parsers that use them also build for the native fuzz targets.
#include "common/wstr.h"

#include <cwchar>
#include <cwctype>

namespace norvale {

std::wstring ToLower(std::wstring s) {
  for (auto& c : s) c = static_cast<wchar_t>(towlower(c));
  return s;
}

bool EqualsNoCase(const std::wstring& a, const std::wstring& b) {
  return a.size() == b.size() && _wcsicmp(a.c_str(), b.c_str()) == 0;
}

bool EndsWithNoCase(const std::wstring& s, const std::wstring& suffix) {
  return s.size() >= suffix.size() &&
         _wcsicmp(s.c_str() + (s.size() - suffix.size()), suffix.c_str()) == 0;
}

}  // namespace norvale
