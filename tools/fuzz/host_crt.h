// The Microsoft C runtime names the installer's plain sources use, mapped to
// the host's C library so the same files build for the fuzz targets. Both read
// case in the "C" locale: only A-Z fold.
#pragma once

#include <climits>
#include <cwchar>

#ifndef _WIN32
inline int _wcsicmp(const wchar_t* a, const wchar_t* b) { return wcscasecmp(a, b); }
// The runtime's _wtoi clamps to the int range as wcstol does to long.
inline int _wtoi(const wchar_t* text) {
  long value = wcstol(text, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}
#endif
