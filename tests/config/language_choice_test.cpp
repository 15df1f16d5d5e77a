// The language rules on the configuration that ships: the fresh-install rule
// by UI language, the update rule by the installed language, the system
// default by primary language.
#include <gtest/gtest.h>

#include "config/installer_config.h"
#include "config_fixture_ids.h"
#include "installer_exe.h"

namespace norvale {
namespace {

// Each test gets a fresh fixture that opens Installer.exe and loads its configuration resource. A
// failed ASSERT in SetUp ends the test before the body runs, so every case below reads the
// configuration that ships.
class LanguageChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = OpenInstallerExe();
    ASSERT_TRUE(module_.valid()) << "Installer.exe not found beside the test";
    ASSERT_TRUE(ini_.Load(module_.get(), kConfigResourceType, kConfigResourceId));
  }
  UniqueModule module_;
  ResourceIni ini_;
};

// The offer list on the shipped configuration, in its configured order. Every fresh-install case
// expects exactly this list whatever the UI language, so a reordered or added language in the
// shipped file breaks all of them.
const std::vector<std::wstring> kShippedOffer = {L"en", L"zh-TW", L"ru", L"tr",
                                                 L"es", L"pt",    L"vi", L"zh-CN"};

TEST_F(LanguageChoiceTest, FreshInstallByUiLanguage) {
  struct Case {
    LANGID ui;
    const wchar_t* expected;
    const char* proves;
  };
  // The LANGIDs are decimal. For example, 3076 is 0x0C04: its low 10 bits give primary 0x04
  // (Chinese) and its high 6 bits give sublanguage 3. That is not 2, so the choice is zh-TW.
  // Hindi, 1081, shows that a section alone does not make a language chosen.
  const Case cases[] = {
      {1049, L"ru", "Russian through its lang_code"},
      {1092, L"ru", "Tatar through the primary-language table"},
      {0x046D, L"ru", "Bashkir through the primary-language table"},
      {0x0485, L"ru", "Sakha through the primary-language table"},
      {1081, L"en", "Hindi has a section but is not offered"},
      {2052, L"zh-CN", "Simplified Chinese through its lang_code"},
      {1028, L"zh-TW", "Traditional Chinese through its lang_code"},
      {3076, L"zh-TW", "Chinese (Hong Kong) by primary language, sublanguage not 2"},
      {2058, L"es", "Spanish (Mexico) by primary language"},
      {2070, L"pt", "Portuguese (Portugal) by primary language"},
      {1055, L"tr", "Turkish"},
      {1066, L"vi", "Vietnamese"},
      {1031, L"en", "German falls back to English"},
  };
  for (const Case& c : cases) {
    // Tags any failure in this loop with the case's reason, because the cases otherwise differ
    // only in numbers.
    SCOPED_TRACE(c.proves);
    LanguageChoice choice = ChooseFreshLanguage(ini_, c.ui);
    EXPECT_EQ(choice.code, c.expected);
    EXPECT_EQ(choice.offered, kShippedOffer);
    // The shipped configuration is never forced, and a fresh choice is never marked unusable, in
    // any of these cases.
    EXPECT_FALSE(choice.forced);
    EXPECT_FALSE(choice.unusable);
  }
}

TEST_F(LanguageChoiceTest, UpdateByInstalledLanguage) {
  struct Case {
    std::optional<std::wstring> installed;
    LANGID ui;
    const wchar_t* expected;
    bool unusable;
    const char* proves;
  };
  // When the installed value is empty, missing or not an updatable language, the code falls back
  // to the system default for the UI language and sets unusable. For example, "hi" with 1049 gives
  // "ru" and unusable.
  const Case cases[] = {
      {L"ru", 1033, L"ru", false, "the installed language wins over the UI language"},
      {L"ZH-cn", 1033, L"zh-CN", false, "matched ignoring case, spelled as configured"},
      {L"hi", 1049, L"ru", true, "Hindi is not a language to update in"},
      {L"de", 1033, L"en", true, "an unknown language falls back to the system"},
      {L"", 2052, L"zh-CN", true, "an empty value is unusable"},
      {std::nullopt, 1028, L"zh-TW", true, "no config.ini value is unusable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.proves);
    LanguageChoice choice = ChooseUpdateLanguage(ini_, c.installed, c.ui);
    EXPECT_EQ(choice.code, c.expected);
    // An update offers only the language it chose, as a one-element list.
    EXPECT_EQ(choice.offered, std::vector<std::wstring>{c.expected});
    EXPECT_EQ(choice.unusable, c.unusable);
  }
}

TEST(LanguageChoice, ForcedLanguageIsOfferedAlone) {
  ResourceIni ini;
  // IDR_FORCED is a fixture resource linked into this test program. With UI 1049 (Russian), it
  // still yields "tr", offered alone.
  ASSERT_TRUE(ini.Load(GetModuleHandleW(nullptr), L"FILE", IDR_FORCED));
  LanguageChoice choice = ChooseFreshLanguage(ini, 1049);
  EXPECT_EQ(choice.code, L"tr");
  EXPECT_TRUE(choice.forced);
  EXPECT_EQ(choice.offered, std::vector<std::wstring>{L"tr"});

  // Forced without "appname": the system's language, still offered alone.
  const std::wstring text =
      L"[default]\r\nforce_lang=1\r\nlanguages=en;ru\r\n[en]\r\nlang_code=1033\r\n"
      L"[ru]\r\nlang_code=1049\r\n";
  ResourceIni unnamed;
  // Parse takes a byte count, hence size times sizeof(wchar_t). UI 1092 (Tatar) maps to "ru" by
  // the system default.
  ASSERT_TRUE(unnamed.Parse(text.data(), text.size() * sizeof(wchar_t)));
  choice = ChooseFreshLanguage(unnamed, 1092);
  EXPECT_EQ(choice.code, L"ru");
  EXPECT_TRUE(choice.forced);
  EXPECT_EQ(choice.offered, std::vector<std::wstring>{L"ru"});
}

TEST(LanguageChoice, CodesKeepTheirConfiguredSpelling) {
  ResourceIni ini;
  ASSERT_TRUE(ini.Load(GetModuleHandleW(nullptr), L"FILE", IDR_CASED));
  // "EN " loses its trailing blank like a line does, the empty piece names
  // nothing, and the section is "EN", not "en".
  EXPECT_EQ(ConfiguredLanguages(ini), (std::vector<std::wstring>{L"EN", L"ru"}));
  // "en" matches the "EN" section ignoring case, and the result keeps the configured capitals.
  EXPECT_EQ(ChooseUpdateLanguage(ini, std::wstring(L"en"), 1049).code, L"EN");
  EXPECT_EQ(ChooseFreshLanguage(ini, 1033).code, L"EN");
}

TEST(LanguageChoice, SystemDefaultByPrimaryLanguage) {
  struct Case {
    LANGID ui;
    const wchar_t* expected;
  };
  // The system default alone, with no configuration. 0x0804 has sublanguage 2 and gives zh-CN,
  // while 0x1004 has sublanguage 4 and gives zh-TW. 0x0439 (Hindi) and 0x0411 (Japanese) fall to
  // "en".
  const Case cases[] = {
      {0x0804, L"zh-CN"}, {0x1004, L"zh-TW"}, {0x0404, L"zh-TW"}, {0x0C0A, L"es"},
      {0x0416, L"pt"},    {0x0419, L"ru"},    {0x0444, L"ru"},    {0x046D, L"ru"},
      {0x0485, L"ru"},    {0x041F, L"tr"},    {0x042A, L"vi"},    {0x0439, L"en"},
      {0x0409, L"en"},    {0x0411, L"en"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ui);
    EXPECT_EQ(DefaultLanguageForSystem(c.ui), c.expected);
  }
}

}  // namespace
}  // namespace norvale
