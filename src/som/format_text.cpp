// Wide printf into a string of the exact length.
#include "som/format_text.h"

#include <cwchar>
#include <stdio.h>

namespace norvale {

std::wstring FormatTextV(const wchar_t* format, va_list args) {
  if (!format) return {};
  va_list count_args;
  va_copy(count_args, args);
  const int length = _vscwprintf(format, count_args);
  va_end(count_args);
  if (length <= 0) return {};
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  _vsnwprintf(&text[0], text.size(), format, args);
  text.resize(static_cast<size_t>(length));
  return text;
}

}  // namespace norvale
