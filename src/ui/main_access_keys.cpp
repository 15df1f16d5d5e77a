// The main window's access keys from the configured texts.
#include "ui/main_access_keys.h"

#include "som/markup.h"

namespace norvale {

// Joins the text of every run ParseMarkup yields, so tags add nothing to the result.
std::wstring MarkupWords(const std::wstring& markup) {
  std::wstring words;
  for (const MarkupRun& run : ParseMarkup(markup)) words += run.text;
  return words;
}

std::vector<AccessKeyWords> MainAccessKeyWords(
    const std::function<std::wstring(const wchar_t*)>& text, bool update_mode) {
  // Sized 4 so each MainKeyed position below indexes an existing entry.
  std::vector<AccessKeyWords> words(4);
  words[kKeyedInstall] = update_mode ? AccessKeyWords{text(L"update"), text(L"update_key")}
                                     : AccessKeyWords{text(L"install"), text(L"install_key")};
  words[kKeyedOptions] = {text(L"custom"), text(L"custom_key")};
  // These two texts carry link markup; only the shown words are matched against the key, which is
  // taken as written.
  words[kKeyedLicence] = {MarkupWords(text(L"check")), text(L"check_key")};
  words[kKeyedExperience] = {MarkupWords(text(L"configcheck")), text(L"configcheck_key")};
  return words;
}

}  // namespace norvale
