// Wide printf into a string of the exact length.
#include "som/format_text.h"

#include <cwchar>
#include <stdio.h>

namespace norvale {

std::wstring FormatTextV(const wchar_t* format, va_list args) {
  if (!format) return {};
  // Grows the buffer until the text fits; _vsnwprintf (in every msvcrt) gives
  // -1 while it does not. Texts longer than 64 K characters give nothing.
  std::wstring text(256, L'\0');
  while (text.size() <= 65536) {
    va_list copy;
    va_copy(copy, args);
    const int length = _vsnwprintf(&text[0], text.size(), format, copy);
    va_end(copy);
    if (length >= 0 && static_cast<size_t>(length) < text.size()) {
      text.resize(static_cast<size_t>(length));
      return text;
    }
    text.assign(text.size() * 2, L'\0');
  }
  return {};
}

}  // namespace norvale
