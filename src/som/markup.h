// The toolkit's one-line rich-text markup: literal text and "{&#...}" tags for
// links, link colours, underline, fonts and colours. Parsing is plain C++ with
// no Windows calls, so the same code is fuzzed natively. Texts come from the
// configuration and are not trusted to be well formed.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace norvale {

struct MarkupRun {
  std::wstring text;  // never empty
  std::wstring link;  // empty: not a link
  long colour = -1;   // COLORREF (low 24 bits), or -1 when not given
  int font = 0;       // toolkit font table entry 1 to 10, or 0 for the element's default
  bool underline = false;
};

// Splits markup (length characters; no terminator needed) into runs.
std::vector<MarkupRun> ParseMarkup(const wchar_t* markup, size_t length);
inline std::vector<MarkupRun> ParseMarkup(const std::wstring& markup) {
  return ParseMarkup(markup.data(), markup.size());
}

// A "button:<id>" link target (prefix in any case; the id decimal, or
// hexadecimal after 0x): true with the id; false for any other target.
bool ParseButtonTarget(const std::wstring& target, long* id);

// The leading number of text as the C library reads it (optional white space and
// sign, digits up to the first other character, 32-bit saturation); base 16
// also takes an optional 0x prefix. 0 when there are no digits.
long ParseLeadingNumber(const wchar_t* text, size_t length, int base);

}  // namespace norvale
