// The notice shown when a product file fails its trust check: a warning box in
// the product's language offering a reinstall, followed by the damaged-file
// report when the user allows reports.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace norvale {

struct DamagedFileTexts {
  const wchar_t* languages[2];  // the language codes that choose these texts
  const wchar_t* message;       // the damaged file's path follows it
  const wchar_t* caption;
};

// The texts for a language code (case ignored); English for unknown codes.
const DamagedFileTexts& DamagedFileNoticeTexts(const std::wstring& language);

// "language" of section "UI" of the first config.ini found in `folders`
// ("en" when none exists or the value is empty).
std::wstring DamagedFileNoticeLanguage(const std::vector<std::wstring>& folders);

// Where the notice looks for config.ini: the product folder, the running
// program's folder and that folder's parent.
std::vector<std::wstring> DamagedFileNoticeFolders();

// Shows the notice for `path`; Yes opens the download page; then the
// damaged-file report goes out unless the user declined reports. On a silent
// run nothing is shown: the report says "n", as when the notice is declined.
void ShowDamagedFileNotice(const std::wstring& path);

}  // namespace norvale
