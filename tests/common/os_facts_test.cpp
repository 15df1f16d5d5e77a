// The user's text size as the operating-system facts give it: honoured from
// Windows 10 1809 on, kept within 100 to 225 %, and read again from the real
// registry when it changes.
#include <gtest/gtest.h>

#include "common/os_facts.h"
#include "common/reg_key.h"

namespace norvale {
namespace {

// Version numbers and the stored factor go straight into OsFacts, with no registry involved. On
// 10.0, build 17134 ignores the factor and 17763 honours it. Any major version above 10 honours it
// too. Honoured values are clamped to 100–225: 90 gives 100 and 500 gives 225. An absent value (0)
// gives 100.
TEST(OsFacts, TextScaleOnlyWhereWindowsHasTheSetting) {
  const struct {
    const char* system;
    DWORD major, minor, build;
    DWORD factor;  // as stored; 0 when absent
    int percent;
  } rows[] = {
      {"XP, a value copied from elsewhere", 5, 1, 2600, 150, 100},
      {"7", 6, 1, 7601, 200, 100},
      {"8.1", 6, 3, 9600, 200, 100},
      {"10 1803", 10, 0, 17134, 150, 100},
      {"10 1809", 10, 0, 17763, 150, 150},
      {"10 22H2", 10, 0, 19045, 225, 225},
      {"11", 10, 0, 22631, 125, 125},
      {"11, no value", 10, 0, 22631, 0, 100},
      {"11, below the range", 10, 0, 22631, 90, 100},
      {"11, above the range", 10, 0, 22631, 500, 225},
      {"a later major version", 11, 0, 100, 175, 175},
  };
  for (const auto& row : rows) {
    OsFacts facts;
    facts.rtl_major = row.major;
    facts.rtl_minor = row.minor;
    facts.rtl_build = row.build;
    facts.text_scale_factor = row.factor;
    EXPECT_EQ(facts.TextScalePercent(), row.percent) << row.system;
  }
}

TEST(OsFacts, TextScaleFactorIsReadAgainFromTheRegistry) {
  const wchar_t kKey[] = L"Software\\Microsoft\\Accessibility";
  RegKey key;
  ASSERT_EQ(key.Create(HKEY_CURRENT_USER, kKey, KEY_SET_VALUE), ERROR_SUCCESS);
  const struct {
    const char* why;
    bool dword;
    DWORD value;
    DWORD read;
  } rows[] = {
      {"a DWORD", true, 175, 175},
      {"another, read again", true, 225, 225},
      {"a string is not the setting", false, 0, 0},
  };
  for (const auto& row : rows) {
    // Deleting first means a row never inherits the previous row's value.
    key.DeleteValue(L"TextScaleFactor");
    if (row.dword) {
      ASSERT_EQ(key.WriteDword(L"TextScaleFactor", row.value), ERROR_SUCCESS);
    } else {
      ASSERT_EQ(key.WriteString(L"TextScaleFactor", L"150"), ERROR_SUCCESS);
    }
    // After the refresh, the cached facts and a fresh read must agree. A string value counts as no
    // setting and reads as 0.
    RefreshTextScaleFact();
    EXPECT_EQ(CurrentOsFacts().text_scale_factor, row.read) << row.why;
    EXPECT_EQ(ReadSystemOsFacts().text_scale_factor, row.read) << row.why;
  }
  key.DeleteValue(L"TextScaleFactor");
  RefreshTextScaleFact();
  // With the value gone and refreshed, the cached fact is back at 0 for later tests.
  EXPECT_EQ(CurrentOsFacts().text_scale_factor, 0u);
}

}  // namespace
}  // namespace norvale
