// The font rule the installer writes into the installed product's theme, so
// that the product's own windows use a face that fits the system and the
// product's language. Deciding functions take the facts; WriteThemeFont
// gathers them and rewrites the file.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "common/os_facts.h"
#include "config/resource_ini.h"

namespace norvale {

// What the selectors of section "font" are matched against.
struct ThemeFontFacts {
  bool windows_xp = false;        // XP, including XP x64
  LANGID user_language = 0;       // GetUserDefaultLangID()
  std::wstring product_language;  // the language of the product's config.ini
};

// Windows XP as the pre-install checks classify it: 5.1, and 5.2 on a 64-bit
// workstation (XP x64).
bool IsWindowsXpFamily(const OsFacts& facts);

// One selector value, for example
// "os_prime_langid:0x04;os_sub_langid:0x02;ui_language:zh-CN;font:Microsoft YaHei".
// True when all of its conditions hold for the facts; `face` gets its "font".
bool SelectorMatches(const std::wstring& selector, const ThemeFontFacts& facts,
                     std::wstring* face);

// The face of the first matching selector of the section, in ordinal key
// order; nothing when none matches or the match names no face.
std::optional<std::wstring> ChooseThemeFace(const ResourceIni::Section& selectors,
                                            const ThemeFontFacts& facts);

// The theme text with everything between <language_font_face> and
// </language_font_face> replaced by one <code face="face"/> per language;
// nothing when the element is missing.
std::optional<std::string> RewriteThemeFonts(const std::string& theme,
                                             const std::vector<std::wstring>& languages,
                                             const std::wstring& face);

// "config\newui\themes\default\theme.xml" under a product folder.
std::wstring ThemeFilePath(const std::wstring& product_folder);

// Applies the configuration's font selectors to the theme of the product
// folder. True when the theme file was rewritten.
bool WriteThemeFont(const std::wstring& product_folder);
// The same for the product folder of the App Paths entry.
bool WriteThemeFont();

}  // namespace norvale
