// Texts borrowed from the system's window menu.
#include "som/system_texts.h"

namespace norvale {

std::wstring PlainMenuText(const std::wstring& item) {
  std::wstring plain;
  for (size_t i = 0; i < item.size() && item[i] != L'\t'; ++i) {
    // "&&" is a literal ampersand; a single one only marks the mnemonic.
    if (item[i] == L'&') {
      if (i + 1 < item.size() && item[i + 1] == L'&') plain += L'&', ++i;
      continue;
    }
    plain += item[i];
  }
  return plain;
}

std::wstring SystemCloseText(HWND window) {
  HMENU menu = GetSystemMenu(window, FALSE);
  if (!menu) return L"";
  wchar_t item[128] = {};
  if (GetMenuStringW(menu, SC_CLOSE, item, ARRAYSIZE(item), MF_BYCOMMAND) <= 0) return L"";
  return PlainMenuText(item);
}

}  // namespace norvale
