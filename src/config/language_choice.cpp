// Chooses the installer's language: the fresh-install rule, the update rule
// and the system default, plus the two facts of an existing installation the
// update rule needs.
#include <cstdlib>

#include "common/reg_key.h"
#include "common/wstr.h"
#include "config/installer_config.h"

namespace norvale {
namespace {

const wchar_t kDefaultSection[] = L"default";
const wchar_t kAppPathsKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\VIRiziRozo.exe";

// The languages an installed product may be updated in.
const wchar_t* const kUpdatableLanguages[] = {L"zh-tw", L"en", L"ru", L"tr",
                                              L"es",    L"pt", L"vi", L"zh-cn"};

// Primary language id -> code; Chinese is decided by its sublanguage.
struct PrimaryLanguageRow {
  WORD primary;
  const wchar_t* code;
};
const PrimaryLanguageRow kPrimaryLanguages[] = {
    {LANG_SPANISH, L"es"},    {LANG_PORTUGUESE, L"pt"}, {LANG_RUSSIAN, L"ru"},
    {68 /* Tatar */, L"ru"},  {109 /* Bashkir */, L"ru"}, {133 /* Sakha */, L"ru"},
    {LANG_TURKISH, L"tr"},    {LANG_VIETNAMESE, L"vi"},
};

// Splits a list the way the INI reader splits lines: pieces followed by the
// separator lose trailing blanks, the last piece is taken as it is. Blank
// pieces name no language and are skipped.
std::vector<std::wstring> SplitList(const std::wstring& text, wchar_t separator) {
  std::vector<std::wstring> pieces;
  size_t start = 0;
  while (start < text.size()) {
    size_t sep = text.find(separator, start);
    std::wstring piece;
    if (sep == std::wstring::npos) {
      piece = text.substr(start);
      start = text.size();
    } else {
      piece = text.substr(start, sep - start);
      size_t keep = piece.find_last_not_of(L" \t\r\n");
      piece.resize(keep == std::wstring::npos ? 0 : keep + 1);
      start = sep + 1;
    }
    if (!piece.empty()) pieces.push_back(piece);
  }
  return pieces;
}

}  // namespace

std::wstring DefaultLanguageForSystem(LANGID ui_language) {
  WORD primary = PRIMARYLANGID(ui_language);
  if (primary == LANG_CHINESE) return SUBLANGID(ui_language) == 2 ? L"zh-CN" : L"zh-TW";
  for (const PrimaryLanguageRow& row : kPrimaryLanguages)
    if (row.primary == primary) return row.code;
  return L"en";
}

std::vector<std::wstring> ConfiguredLanguages(const ResourceIni& ini) {
  return SplitList(ini.GetString(kDefaultSection, L"languages"), L';');
}

LanguageChoice ChooseFreshLanguage(const ResourceIni& ini, LANGID ui_language) {
  LanguageChoice choice;
  if (ini.GetInt(kDefaultSection, L"force_lang", 0) == 1) {
    choice.code = ini.GetString(kDefaultSection, L"appname");
    choice.forced = true;
    // A forced language that names none still gets the system's, and the
    // menu offers that code rather than an empty entry.
    if (choice.code.empty()) choice.code = DefaultLanguageForSystem(ui_language);
    choice.offered.push_back(choice.code);
    return choice;
  }
  for (const std::wstring& code : ConfiguredLanguages(ini)) {
    choice.offered.push_back(code);
    // A section without "lang_code" matches no language id.
    if (ini.GetInt(code, L"lang_code", -1) == static_cast<int>(ui_language)) choice.code = code;
  }
  if (choice.code.empty()) choice.code = DefaultLanguageForSystem(ui_language);
  if (choice.offered.empty()) choice.offered.push_back(choice.code);
  return choice;
}

LanguageChoice ChooseUpdateLanguage(const ResourceIni& ini,
                                    const std::optional<std::wstring>& installed_language,
                                    LANGID ui_language) {
  LanguageChoice choice;
  std::wstring wanted;
  if (installed_language && !installed_language->empty()) {
    for (const wchar_t* code : kUpdatableLanguages)
      if (EqualsNoCase(*installed_language, code)) wanted = *installed_language;
  }
  // The section name is the code as "languages" spells it.
  if (!wanted.empty()) {
    for (const std::wstring& code : ConfiguredLanguages(ini)) {
      if (EqualsNoCase(code, wanted)) {
        choice.code = code;
        choice.offered.push_back(code);
        return choice;
      }
    }
  }
  choice.unusable = true;
  choice.code = DefaultLanguageForSystem(ui_language);
  choice.offered.push_back(choice.code);
  return choice;
}

std::wstring ReadInstalledProductFolder() {
  RegKey key;
  if (key.Open(HKEY_LOCAL_MACHINE, kAppPathsKey, KEY_QUERY_VALUE) != ERROR_SUCCESS) return {};
  std::wstring folder = key.ReadString(L"Path", MAX_PATH * sizeof(wchar_t)).value_or(L"");
  if (folder.empty()) return {};
  DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return {};
  return folder;
}

std::optional<std::wstring> ReadInstalledLanguage(const std::wstring& product_folder) {
  if (product_folder.empty()) return std::nullopt;
  std::wstring file = JoinPath(product_folder, L"config.ini");
  wchar_t value[100] = {};
  DWORD n = GetPrivateProfileStringW(L"UI", L"language", L"", value, 100, file.c_str());
  if (n == 0) return std::nullopt;
  return std::wstring(value, n);
}

}  // namespace norvale
