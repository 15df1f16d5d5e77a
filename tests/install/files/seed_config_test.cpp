// Configuration seeds: a fresh install starts the files anew with only the
// UTF-16 byte order mark, an update keeps them and the product's channel.
#include <gtest/gtest.h>

#include "common/wstr.h"
#include "install/files/seed_config.h"
#include "install/install_test_util.h"
#include "support/temp_folder.h"

namespace norvale {
namespace {

using testing_util::ReadBytes;
using testing_util::WriteBytes;

std::wstring Value(const std::wstring& file, const wchar_t* section, const wchar_t* key) {
  wchar_t buffer[256] = {};
  GetPrivateProfileStringW(section, key, L"<none>", buffer, 256, file.c_str());
  return buffer;
}

// UTF-16LE file bytes, with the byte order mark.
std::string Utf16File(const std::wstring& text) {
  // "\xFF\xFE" is the little-endian byte order mark. The wchar_t units appended after it are
  // 16-bit on Windows, so the result is UTF-16LE.
  std::string bytes = "\xFF\xFE";
  bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
  return bytes;
}

// Every test uses the same language, title and channel. Only the folder and the
// previous-installation flag vary.
SeedValues Values(const std::wstring& folder, bool previous) {
  SeedValues values;
  values.install_folder = folder;
  values.language = L"zh-TW";
  values.title = L"Vanta Security";
  values.channel = L"newchan";
  values.previous_installation = previous;
  return values;
}

// A fresh install replaces any old file, so "extra" is gone and the new channel is written. An
// update keeps "extra" and an existing channel, and writes the channel only when it is absent.
// Language and title are written in every case, and the file always starts with the byte order
// mark.
TEST(SeedProductConfig, FreshAndUpdate) {
  const std::string old_config = Utf16File(L"[UI]\r\nchannel=oldchan\r\nextra=kept\r\nlanguage=en\r\n");
  const std::string old_config_no_channel = Utf16File(L"[UI]\r\nextra=kept\r\n");
  struct Case {
    const char* why;
    bool previous;
    std::optional<std::string> existing;  // config.ini before the seed
    const wchar_t* channel;
    const wchar_t* extra;
  } cases[] = {
      {"fresh install over an old file", false, old_config, L"newchan", L"<none>"},
      {"fresh install, no file", false, std::nullopt, L"newchan", L"<none>"},
      {"update keeps the product's channel", true, old_config, L"oldchan", L"kept"},
      {"update without a channel writes it", true, old_config_no_channel, L"newchan", L"kept"},
      {"update without the file creates it", true, std::nullopt, L"newchan", L"<none>"},
  };
  for (const auto& c : cases) {
    // Each case gets a new scratch folder, so no case sees another case's file.
    test::TempFolder scratch(L"seed");
    const std::wstring install = scratch / L"Vanta Security";
    const std::wstring config = install + L"\\config.ini";
    // The folder is created only for cases with an existing file. In the other cases the seed must
    // create it itself.
    if (c.existing) {
      ASSERT_TRUE(CreateDirectoryW(install.c_str(), nullptr));
      ASSERT_TRUE(WriteBytes(config, *c.existing));
    }
    EXPECT_TRUE(SeedProductConfig(Values(install, c.previous))) << c.why;
    EXPECT_EQ(Value(config, L"UI", L"channel"), c.channel) << c.why;
    EXPECT_EQ(Value(config, L"UI", L"extra"), c.extra) << c.why;
    EXPECT_EQ(Value(config, L"UI", L"language"), L"zh-TW") << c.why;
    EXPECT_EQ(Value(config, L"UI", L"title"), L"Vanta Security") << c.why;
    EXPECT_EQ(ReadBytes(config).substr(0, 2), "\xFF\xFE") << c.why;
  }
}

// A new file holds the byte order mark and then UTF-16 text only.
TEST(SeedProductConfig, NewFilesAreUtf16WithTheirValues) {
  test::TempFolder scratch(L"seednew");
  const std::wstring install = scratch.path();
  ASSERT_TRUE(SeedProductConfig(Values(install, false)));

  std::string bytes = ReadBytes(install + L"\\config.ini");
  // At least the mark plus one character is required.
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  // The two mark bytes are skipped. Dividing by two drops any odd trailing byte.
  std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
  // rfind at position 0 checks that "[UI]" comes right after the mark, with nothing before it.
  EXPECT_EQ(text.rfind(L"[UI]", 0), 0u) << WideToUtf8(text);

  // The seed also writes these two files in their subfolders.
  const std::wstring i18n = install + L"\\i18n\\i18n.ini";
  const std::wstring adv = install + L"\\softmgr\\AdvUtils.ini";
  struct Case {
    const std::wstring* file;
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* expected;
  } cases[] = {
      {&i18n, L"Main", L"Language", L"zh-TW"},
      {&i18n, L"Main", L"DefaultLanguage", L"en"},
      {&i18n, L"Font", L"Name1", L"\u5FAE\u8EDF\u6B63\u9ED1\u9AD4"},
      {&i18n, L"Font", L"Size1", L"-12"},
      {&i18n, L"Font", L"Name2", L"Tahoma"},
      {&i18n, L"Font", L"Size2", L"-12"},
      {&i18n, L"Font", L"Name3", L"\u7D30\u660E\u9AD4"},
      {&i18n, L"Font", L"Size3", L"-12"},
      {&adv, L"qurl", L"lang", L"zh-TW"},
      {&adv, L"qurl", L"default_lang", L"en"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Value(*c.file, c.section, c.key), c.expected) << WideToUtf8(*c.file) << " " << WideToUtf8(c.key);
  // The Chinese face names only survive in a UTF-16 file.
  for (const std::wstring* file : {&i18n, &adv}) EXPECT_EQ(ReadBytes(*file).substr(0, 2), "\xFF\xFE");
}

// The other two files follow the same rule: an update keeps what is there.
TEST(SeedProductConfig, LanguageFilesKeptInAnUpdateOnly) {
  // Each pass first seeds fresh, then adds a custom key to both files, then seeds again with
  // another language.
  for (bool previous : {false, true}) {
    test::TempFolder scratch(L"seedi18n");
    const std::wstring install = scratch.path();
    ASSERT_TRUE(SeedProductConfig(Values(install, false)));
    WritePrivateProfileStringW(L"Main", L"Custom", L"1", (install + L"\\i18n\\i18n.ini").c_str());
    WritePrivateProfileStringW(L"qurl", L"custom", L"1", (install + L"\\softmgr\\AdvUtils.ini").c_str());
    SeedValues again = Values(install, previous);
    again.language = L"de";
    ASSERT_TRUE(SeedProductConfig(again));
    // A fresh seed drops the custom key and an update keeps it. The new language is written either
    // way.
    const wchar_t* kept = previous ? L"1" : L"<none>";
    EXPECT_EQ(Value(install + L"\\i18n\\i18n.ini", L"Main", L"Custom"), kept) << previous;
    EXPECT_EQ(Value(install + L"\\softmgr\\AdvUtils.ini", L"qurl", L"custom"), kept) << previous;
    EXPECT_EQ(Value(install + L"\\i18n\\i18n.ini", L"Main", L"Language"), L"de") << previous;
    EXPECT_EQ(Value(install + L"\\softmgr\\AdvUtils.ini", L"qurl", L"lang"), L"de") << previous;
  }
}

}  // namespace
}  // namespace norvale
