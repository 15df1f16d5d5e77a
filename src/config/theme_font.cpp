// The product theme's language font: selectors matched against the system and
// the product language, and the theme file rewritten through a temporary copy.
#include "config/theme_font.h"

#include <cwchar>
#include <cwctype>

#include "common/unique_handle.h"
#include "common/wstr.h"
#include "config/installer_config.h"

namespace norvale {
namespace {

constexpr char kOpenTag[] = "<language_font_face>";
constexpr char kCloseTag[] = "</language_font_face>";
constexpr DWORD kMaxThemeBytes = 16 * 1024 * 1024;

std::wstring Trim(const std::wstring& s) {
  size_t first = 0, last = s.size();
  while (first < last && iswspace(s[first])) ++first;
  while (last > first && iswspace(s[last - 1])) --last;
  return s.substr(first, last - first);
}

// An empty list or "any" matches any product language, even an empty one; otherwise a trimmed code
// must equal it exactly, so "zh-cn" does not match "zh-CN".
bool LanguageListMatches(const std::wstring& list, const std::wstring& language) {
  if (list.empty() || list == L"any") return true;
  for (const std::wstring& code : Split(list, L';'))
    if (Trim(code) == language) return true;
  return false;
}

bool ReadWholeFile(const std::wstring& path, std::string* text) {
  UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  DWORD high = 0;
  DWORD size = GetFileSize(file.get(), &high);
  // Refuses a file of 4 GiB or more (non-zero high part) or over 16 MiB; an empty file succeeds
  // without a ReadFile call.
  if (size == INVALID_FILE_SIZE || high != 0 || size > kMaxThemeBytes) return false;
  text->assign(size, '\0');
  DWORD read = 0;
  if (size != 0 && (!ReadFile(file.get(), &(*text)[0], size, &read, nullptr) || read != size))
    return false;
  return true;
}

// Writes the text to a fresh temporary file and copies that over the target,
// so a failed write never leaves the theme cut short.
bool ReplaceFileThroughTemp(const std::wstring& target, const std::string& text) {
  wchar_t temp_folder[MAX_PATH + 1];
  DWORD n = GetTempPathW(ARRAYSIZE(temp_folder), temp_folder);
  // GetTempPathW returns the needed length when the buffer is too small, so a result above
  // MAX_PATH means no usable path.
  if (n == 0 || n > MAX_PATH) return false;
  wchar_t temp_file[MAX_PATH];
  // Unique number 0 makes the call create the file, so it is deleted below whether or not the
  // write succeeds.
  if (GetTempFileNameW(temp_folder, L"thm", 0, temp_file) == 0) return false;
  bool written = false;
  {
    // Opened without sharing, in its own scope so the handle is closed before CopyFileW reads the
    // file.
    UniqueFile file(CreateFileW(temp_file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD done = 0;
    written = file && WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &done,
                                nullptr) &&
              done == text.size();
  }
  bool copied = written && CopyFileW(temp_file, target.c_str(), FALSE) != FALSE;
  DeleteFileW(temp_file);
  return copied;
}

}  // namespace

bool IsWindowsXpFamily(const OsFacts& facts) {
  if (facts.major != 5) return false;
  if (facts.minor == 1) return true;
  return facts.minor == 2 && facts.product_type == VER_NT_WORKSTATION && facts.Is64BitWindows();
}

bool SelectorMatches(const std::wstring& selector, const ThemeFontFacts& facts,
                     std::wstring* face) {
  // Any failing condition clears this; pieces without a colon and unknown names are skipped, so an
  // empty selector matches with no face.
  bool matches = true;
  std::wstring chosen;
  for (const std::wstring& piece : Split(selector, L';')) {
    size_t colon = piece.find(L':');
    if (colon == std::wstring::npos) continue;
    const std::wstring name = piece.substr(0, colon);
    const std::wstring value = piece.substr(colon + 1);
    if (name == L"os") {
      // An empty value matches any system; "winxp" matches only the XP family; any other value
      // never matches.
      if (!value.empty() && !(value == L"winxp" && facts.windows_xp)) matches = false;
    } else if (name == L"os_prime_langid") {
      // Read as hex, so "0x04" gives 4; zero or an unparsable value leaves this open. User
      // language 0x0804 has primary id 0x04 and sub id 0x02.
      DWORD id = wcstoul(value.c_str(), nullptr, 16);
      if (id != 0 && id != PRIMARYLANGID(facts.user_language)) matches = false;
    } else if (name == L"os_sub_langid") {
      DWORD id = wcstoul(value.c_str(), nullptr, 16);
      if (id != 0 && id != SUBLANGID(facts.user_language)) matches = false;
    } else if (name == L"ui_language") {
      if (!LanguageListMatches(value, facts.product_language)) matches = false;
    } else if (name == L"font") {
      // A later font piece replaces an earlier one.
      chosen = value;
    }
  }
  // Written only on a match; a failing selector leaves the caller's string as it was.
  if (matches && face != nullptr) *face = chosen;
  return matches;
}

std::optional<std::wstring> ChooseThemeFace(const ResourceIni::Section& selectors,
                                            const ThemeFontFacts& facts) {
  // The section is ordered by key, code unit by code unit: selector10 comes
  // before selector2.
  for (const auto& [key, value] : selectors) {
    std::wstring face;
    if (!SelectorMatches(value, facts, &face)) continue;
    // The first match ends the search even without a face; later selectors are not tried.
    if (face.empty()) return std::nullopt;
    return face;
  }
  return std::nullopt;
}

std::optional<std::string> RewriteThemeFonts(const std::string& theme,
                                             const std::vector<std::wstring>& languages,
                                             const std::wstring& face) {
  size_t open = theme.find(kOpenTag);
  if (open == std::string::npos) return std::nullopt;
  // sizeof counts the tag's NUL, hence the minus one; only the first element is rewritten.
  size_t inner = open + sizeof(kOpenTag) - 1;
  size_t close = theme.find(kCloseTag, inner);
  if (close == std::string::npos) return std::nullopt;
  const std::string face_utf8 = WideToUtf8(face);
  std::string fonts;
  for (const std::wstring& code : languages)
    fonts += FormatA("<%s face=\"%s\"/>", WideToUtf8(code).c_str(), face_utf8.c_str());
  return theme.substr(0, inner) + fonts + theme.substr(close);
}

std::wstring ThemeFilePath(const std::wstring& product_folder) {
  return JoinPath(product_folder, L"config\\newui\\themes\\default\\theme.xml");
}

bool WriteThemeFont(const std::wstring& product_folder) {
  const InstallerConfig& config = Config();
  const std::vector<std::wstring> languages = ConfiguredLanguages(config.ini);
  // With no loaded "languages" entry nothing is written.
  if (languages.empty() || product_folder.empty()) return false;
  ResourceIni::Section selectors;
  // Without a "font" section the selectors stay empty and no face is chosen.
  config.ini.CopySection(L"font", selectors);
  ThemeFontFacts facts;
  facts.windows_xp = IsWindowsXpFamily(CurrentOsFacts());
  facts.user_language = GetUserDefaultLangID();
  // An unreadable language compares as empty, which an empty or "any" ui_language list accepts.
  facts.product_language = ReadInstalledLanguage(product_folder).value_or(L"");
  std::optional<std::wstring> face = ChooseThemeFace(selectors, facts);
  if (!face) return false;
  const std::wstring path = ThemeFilePath(product_folder);
  std::string theme;
  if (!ReadWholeFile(path, &theme)) return false;
  std::optional<std::string> rewritten = RewriteThemeFonts(theme, languages, *face);
  if (!rewritten) return false;
  return ReplaceFileThroughTemp(path, *rewritten);
}

// No usable App Paths folder gives an empty one, so this returns false.
bool WriteThemeFont() { return WriteThemeFont(ReadInstalledProductFolder()); }

}  // namespace norvale
