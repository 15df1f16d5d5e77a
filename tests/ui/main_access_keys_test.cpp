// The main window's access keys in every language of the shipped
// configuration: four keys, none shared, each shown where it is drawn.
#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>

#include "config/installer_config.h"
#include "config/installer_exe.h"
#include "config/resource_ini.h"
#include "ui/main_access_keys.h"

namespace norvale {
namespace {

wchar_t Upper(wchar_t c) {
  CharUpperBuffW(&c, 1);
  return c;
}

std::vector<AccessKeyChoice> KeysOf(const ResourceIni& ini, const std::wstring& language,
                                    bool update_mode, std::vector<AccessKeyWords>* words) {
  *words = MainAccessKeyWords(
      [&](const wchar_t* key) { return ini.GetString(language, key, L""); }, update_mode);
  return ChooseAccessKeys(*words);
}

TEST(MainAccessKeys, EveryShippedLanguageHasFourDistinctKeysShownInItsWords) {
  UniqueModule exe = OpenInstallerExe();
  ASSERT_TRUE(exe);
  ResourceIni ini;
  ASSERT_TRUE(ini.Load(exe.get(), kConfigResourceType, kConfigResourceId));
  int languages = 0;
  for (const std::wstring& language : ini.section_names()) {
    if (language == L"default" || language == L"font") continue;
    ++languages;
    for (bool update_mode : {false, true}) {
      SCOPED_TRACE(std::string(language.begin(), language.end()) +
                   (update_mode ? " update" : " install"));
      std::vector<AccessKeyWords> words;
      const std::vector<AccessKeyChoice> keys = KeysOf(ini, language, update_mode, &words);
      ASSERT_EQ(keys.size(), 4u);
      std::set<wchar_t> distinct;
      for (size_t i = 0; i < keys.size(); ++i) {
        // A shared key is given to the first element only: the other has none.
        EXPECT_NE(keys[i].key, 0) << "element " << i << " has no key";
        distinct.insert(keys[i].key);
        const std::wstring shown = words[i].words + keys[i].suffix;
        ASSERT_LT(keys[i].mark, shown.size()) << "element " << i;
        EXPECT_EQ(Upper(shown[keys[i].mark]), keys[i].key)
            << "element " << i << " underlines another letter";
      }
      EXPECT_EQ(distinct.size(), 4u);
    }
  }
  EXPECT_EQ(languages, 9);
}

TEST(MainAccessKeys, EnglishAndRussianAsAPersonReadsThem) {
  UniqueModule exe = OpenInstallerExe();
  ASSERT_TRUE(exe);
  ResourceIni ini;
  ASSERT_TRUE(ini.Load(exe.get(), kConfigResourceType, kConfigResourceId));
  const struct {
    const wchar_t* language;
    bool update_mode;
    const wchar_t* keys;  // install, options, licence, experience
  } cases[] = {
      {L"en", false, L"IOAJ"}, {L"en", true, L"UOAJ"},
      {L"ru", false, L"УПЛЧ"}, {L"zh-TW", false, L"IOAJ"},
  };
  for (const auto& c : cases) {
    std::vector<AccessKeyWords> words;
    const std::vector<AccessKeyChoice> keys = KeysOf(ini, c.language, c.update_mode, &words);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(keys[i].key, c.keys[i]) << i;
  }
  // Chinese words have no Latin letters: the letter follows them, bracketed.
  std::vector<AccessKeyWords> words;
  EXPECT_EQ(KeysOf(ini, L"zh-TW", false, &words)[kKeyedInstall].suffix, L"(I)");
  // The licence line's words are what it draws: its markup's tags are gone.
  KeysOf(ini, L"en", false, &words);
  EXPECT_EQ(words[kKeyedLicence].words,
            L"I accept and agree to License Agreement and Privacy Policy");
}

}  // namespace
}  // namespace norvale
