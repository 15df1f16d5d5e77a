// The damaged-file notice's language: which config.ini decides, and which
// texts each language code gets.
#include <gtest/gtest.h>

#include "report/damaged_file_notice.h"
#include "productlib/product_fixture.h"
#include "support/temp_folder.h"

namespace norvale {
namespace {

using test::TempFolder;
using testing::WriteTextFile;

// Folders are tried in order and the first one holding config.ini as a regular file decides
// through its [UI] language value; empty folder strings are skipped, no config at all gives "en",
// and an empty value also gives "en" rather than falling through to the next folder.
TEST(DamagedFileNoticeLanguage, FirstConfigFoundDecides) {
  TempFolder none, russian, turkish, empty_value, folder_named_config;
  ASSERT_TRUE(WriteTextFile(russian / L"config.ini", L"[UI]\r\nlanguage=ru\r\n"));
  ASSERT_TRUE(WriteTextFile(turkish / L"config.ini", L"[UI]\r\nlanguage=tr\r\n"));
  ASSERT_TRUE(WriteTextFile(empty_value / L"config.ini", L"[UI]\r\nlanguage=\r\n"));
  // A directory named config.ini must be passed over like a missing file.
  ASSERT_TRUE(CreateDirectoryW((folder_named_config / L"config.ini").c_str(), nullptr));
  struct Case {
    const char* what;
    std::vector<std::wstring> folders;
    std::wstring language;
  } cases[] = {
      {"no config anywhere", {none.path(), L""}, L"en"},
      {"unknown product folder is skipped", {L"", russian.path()}, L"ru"},
      {"first file wins", {turkish.path(), russian.path()}, L"tr"},
      {"later folder when the first has none", {none.path(), turkish.path()}, L"tr"},
      {"a folder named config.ini is no file", {folder_named_config.path(), russian.path()}, L"ru"},
      {"empty value means English", {empty_value.path(), russian.path()}, L"en"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DamagedFileNoticeLanguage(c.folders), c.language) << c.what;
  }
}

// English is checked word for word, caption included; every other code is compared with its
// partner, and matching is case-insensitive, since "ZH-CN" equals "chs".
TEST(DamagedFileNoticeTexts, EachCodeFindsItsLanguage) {
  const std::wstring english = DamagedFileNoticeTexts(L"en").message;
  EXPECT_EQ(english,
            L"Norvale Vanta Security files have been damaged. \nPlease reinstall Norvale Vanta "
            L"Security and scan for viruses. \nDamaged documents: ");
  EXPECT_EQ(std::wstring(DamagedFileNoticeTexts(L"en").caption), L"Norvale Vanta Security");
  // Both codes of a language give the same texts, and no two languages share them.
  struct Case {
    const wchar_t* code;
    const wchar_t* same_as;
  } pairs[] = {{L"zh-cn", L"chs"}, {L"zh-tw", L"cht"},   {L"ru", L"rus"}, {L"tr", L"trk"},
               {L"es", L"es-419"}, {L"pt", L"pt-br"},  {L"ZH-CN", L"chs"}, {L"vi", L"vi"},
               {L"hi", L"hi"}};
  // Seeded with English, so a final size of 9 means eight distinct translations; "vi" and "hi"
  // pair with themselves only to be counted.
  std::vector<std::wstring> seen = {english};
  for (const auto& c : pairs) {
    std::wstring text = DamagedFileNoticeTexts(c.code).message;
    EXPECT_EQ(text, DamagedFileNoticeTexts(c.same_as).message) << c.code;
    EXPECT_NE(text, english) << c.code;
    if (std::find(seen.begin(), seen.end(), text) == seen.end()) seen.push_back(text);
  }
  EXPECT_EQ(seen.size(), 9u) << "English and eight translations";
  // Unknown codes, the empty code, "zh" without a region and "en-us" all fall back to the English
  // message.
  for (const wchar_t* other : {L"de", L"", L"zh", L"en-us", L"ja"}) {
    EXPECT_EQ(DamagedFileNoticeTexts(other).message, english) << "code \"" << other << "\"";
  }
}

}  // namespace
}  // namespace norvale
