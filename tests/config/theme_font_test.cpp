// The product theme's language font: selectors against system facts, the
// rewrite of the theme element, and the real file in a product folder.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "common/wstr.h"
#include "config/installer_config.h"
#include "config/installer_exe.h"
#include "config/theme_font.h"
#include "install/procedure/test_support.h"
#include "support/test_paths.h"

namespace norvale {
namespace {

constexpr LANGID kChinaChinese = MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED);     // 0x0804
constexpr LANGID kTaiwanChinese = MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_TRADITIONAL);  // 0x0404
constexpr LANGID kUsEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

TEST(ThemeFontTest, SelectorsMatchTheirConditions) {
  struct Case {
    const wchar_t* selector;
    ThemeFontFacts facts;
    bool matches;
    const wchar_t* face;
  };
  const Case cases[] = {
      // Only conditions it names count; a bare font matches everywhere.
      {L"font:Arial", {false, kUsEnglish, L"en"}, true, L"Arial"},
      {L"os:winxp;font:Tahoma", {true, kUsEnglish, L"en"}, true, L"Tahoma"},
      {L"os:winxp;font:Tahoma", {false, kUsEnglish, L"en"}, false, L""},
      // Any "os" value but winxp never matches, not even on XP.
      {L"os:win7;font:Tahoma", {true, kUsEnglish, L"en"}, false, L""},
      {L"os:;font:Tahoma", {false, kUsEnglish, L"en"}, true, L"Tahoma"},
      // Language ids compare primary (low 10 bits) and sub (high 6 bits); 0 is any.
      {L"os_prime_langid:0x04;os_sub_langid:0x02;font:YaHei", {false, kChinaChinese, L"en"}, true, L"YaHei"},
      {L"os_prime_langid:0x04;os_sub_langid:0x02;font:YaHei", {false, kTaiwanChinese, L"en"}, false, L""},
      {L"os_prime_langid:0x04;font:JhengHei", {false, kTaiwanChinese, L"en"}, true, L"JhengHei"},
      {L"os_prime_langid:0;font:Any", {false, kUsEnglish, L"en"}, true, L"Any"},
      // ui_language: a ";"-separated list... inside a ";"-separated selector, so
      // only its first code survives the split; blanks around it are trimmed.
      {L"ui_language: zh-CN ;font:YaHei", {false, kChinaChinese, L"zh-CN"}, true, L"YaHei"},
      {L"ui_language:zh-CN;font:YaHei", {false, kChinaChinese, L"zh-TW"}, false, L""},
      {L"ui_language:any;font:X", {false, kUsEnglish, L""}, true, L"X"},
      // Unknown conditions and pieces without ":" are ignored.
      {L"colour:red;junk;font:Y", {false, kUsEnglish, L"en"}, true, L"Y"},
  };
  for (const Case& c : cases) {
    std::wstring face;
    EXPECT_EQ(SelectorMatches(c.selector, c.facts, &face), c.matches) << WideToUtf8(c.selector);
    if (c.matches) {
      EXPECT_EQ(face, c.face) << WideToUtf8(c.selector);
    }
  }
}

TEST(ThemeFontTest, FirstMatchingSelectorInOrdinalKeyOrderGivesTheFace) {
  const ThemeFontFacts english{false, kUsEnglish, L"en"};
  // selector10 sorts before selector2.
  EXPECT_EQ(ChooseThemeFace({{L"selector2", L"font:Two"}, {L"selector10", L"font:Ten"}}, english),
            std::optional<std::wstring>(L"Ten"));
  // A match that names no face ends the search with nothing.
  EXPECT_EQ(ChooseThemeFace({{L"selector1", L"os:"}, {L"selector2", L"font:Two"}}, english),
            std::nullopt);
  EXPECT_EQ(ChooseThemeFace({}, english), std::nullopt);

  // The shipped selectors.
  UniqueModule installer = OpenInstallerExe();
  ASSERT_TRUE(installer.valid());
  ResourceIni ini;
  ASSERT_TRUE(ini.Load(installer.get(), L"FILE", kConfigResourceId));
  ResourceIni::Section shipped;
  ASSERT_TRUE(ini.CopySection(L"font", shipped));
  struct Case {
    ThemeFontFacts facts;
    const wchar_t* face;  // null: no face
  };
  const Case cases[] = {
      {{true, kChinaChinese, L"zh-CN"}, L"Tahoma"},  // XP first, whatever the language
      {{false, kChinaChinese, L"zh-CN"}, L"Microsoft YaHei"},
      {{false, kChinaChinese, L"en"}, L"Microsoft JhengHei"},
      {{false, kTaiwanChinese, L"zh-CN"}, L"Microsoft JhengHei"},
      {{false, kUsEnglish, L"en"}, nullptr},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChooseThemeFace(shipped, c.facts),
              c.face ? std::optional<std::wstring>(c.face) : std::nullopt)
        << c.facts.windows_xp << " " << c.facts.user_language << " "
        << WideToUtf8(c.facts.product_language);
}

TEST(ThemeFontTest, XpFamilyIncludesXp64Only) {
  struct Case {
    DWORD major, minor;
    BYTE product_type;
    bool wow64;
    bool xp;
  };
  const Case cases[] = {
      {5, 1, VER_NT_WORKSTATION, false, true},
      {5, 2, VER_NT_WORKSTATION, true, true},   // XP x64
      {5, 2, VER_NT_SERVER, true, false},       // Server 2003 x64
      {5, 2, VER_NT_WORKSTATION, false, false}, // 32-bit 5.2 is a server
      {6, 1, VER_NT_WORKSTATION, true, false},
      {5, 0, VER_NT_WORKSTATION, false, false},
  };
  for (const Case& c : cases) {
    OsFacts facts;
    facts.major = c.major;
    facts.minor = c.minor;
    facts.product_type = c.product_type;
    facts.wow64 = c.wow64;
    EXPECT_EQ(IsWindowsXpFamily(facts), c.xp) << c.major << "." << c.minor;
  }
}

TEST(ThemeFontTest, ElementGetsOneChildPerLanguage) {
  const std::string theme = "<a><language_font_face><en face=\"Old\"/></language_font_face></a>";
  EXPECT_EQ(RewriteThemeFonts(theme, {L"en", L"zh-CN"}, L"\u5fae\u8f6f\u96c5\u9ed1"),
            std::optional<std::string>("<a><language_font_face><en face=\"\xE5\xBE\xAE\xE8\xBD\xAF"
                                       "\xE9\x9B\x85\xE9\xBB\x91\"/><zh-CN face=\"\xE5\xBE\xAE"
                                       "\xE8\xBD\xAF\xE9\x9B\x85\xE9\xBB\x91\"/>"
                                       "</language_font_face></a>"));
  EXPECT_EQ(RewriteThemeFonts("<language_font_face></language_font_face>", {L"ru"}, L"Tahoma"),
            std::optional<std::string>("<language_font_face><ru face=\"Tahoma\"/></language_font_face>"));
  EXPECT_EQ(RewriteThemeFonts("<language_font_face>", {L"en"}, L"X"), std::nullopt);
  EXPECT_EQ(RewriteThemeFonts("</language_font_face><language_font_face>", {L"en"}, L"X"),
            std::nullopt);
  EXPECT_EQ(RewriteThemeFonts("<theme/>", {L"en"}, L"X"), std::nullopt);
}

// A product folder with a theme, and a configuration whose selectors the
// test chooses.
class ThemeFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = test::NewScratchFolder(L"product");
    std::wstring path = folder_;
    for (const wchar_t* part : {L"config", L"newui", L"themes", L"default"}) {
      path += part;
      ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
      path += L"\\";
    }
  }
  void UseConfiguration(const std::wstring& font_section) {
    std::wstring text = L"\ufeff[default]\r\nlanguages=en;zh-CN;ru\r\n[font]\r\n" + font_section;
    ASSERT_TRUE(Config().ini.Parse(text.data(), text.size() * sizeof(wchar_t)));
  }
  std::string Theme() {
    std::string text;
    test::ReadWholeFile(ThemeFilePath(folder_), &text);
    return text;
  }
  void WriteTheme(const std::string& text) {
    ASSERT_TRUE(test::WriteWholeFile(ThemeFilePath(folder_), text));
  }
  std::wstring folder_;
};

TEST_F(ThemeFileTest, ThemeIsRewrittenOnlyWhenASelectorMatchesAndTheElementExists) {
  const std::string shipped =
      "<theme>\n  <language_font_face><en face=\"Segoe UI\"/></language_font_face>\n</theme>\n";
  WriteTheme(shipped);
  UseConfiguration(L"selector1=os:win7;font:Tahoma\r\n");
  EXPECT_FALSE(WriteThemeFont(folder_));
  EXPECT_EQ(Theme(), shipped);

  UseConfiguration(L"selector1=os:win7;font:Tahoma\r\nselector2=ui_language:any;font:Tahoma\r\n");
  EXPECT_TRUE(WriteThemeFont(folder_));
  EXPECT_EQ(Theme(),
            "<theme>\n  <language_font_face><en face=\"Tahoma\"/><zh-CN face=\"Tahoma\"/>"
            "<ru face=\"Tahoma\"/></language_font_face>\n</theme>\n");

  // Without the element, or without the file, nothing is written.
  WriteTheme("<theme/>");
  EXPECT_FALSE(WriteThemeFont(folder_));
  EXPECT_EQ(Theme(), "<theme/>");
  ASSERT_TRUE(DeleteFileW(ThemeFilePath(folder_).c_str()));
  EXPECT_FALSE(WriteThemeFont(folder_));
  EXPECT_EQ(GetFileAttributesW(ThemeFilePath(folder_).c_str()), INVALID_FILE_ATTRIBUTES);

  // The product language is the one of the product's config.ini.
  WriteTheme(shipped);
  ASSERT_TRUE(test::WriteWholeFile(folder_ + L"config.ini", "[UI]\r\nlanguage=ru\r\n"));
  UseConfiguration(L"selector1=ui_language:zh-CN;font:A\r\nselector2=ui_language:ru;font:B\r\n");
  EXPECT_TRUE(WriteThemeFont(folder_));
  EXPECT_NE(Theme().find("<ru face=\"B\"/>"), std::string::npos) << Theme();
}

}  // namespace
}  // namespace norvale
