// The upgrade prompt's decisions, and the mark it leaves for the installed
// product in the real registry.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "common/reg_key.h"
#include "ui/upgrade_prompt.h"

namespace norvale {
namespace {

TEST(UpgradePromptTest, ProductVersionChoosesTheMark) {
  struct Case {
    DWORD major, minor;
    UpgradeMark mark;
  };
  const Case cases[] = {
      {4, 9, UpgradeMark::kUpgradePrompt},  // any version before 5
      {5, 0, UpgradeMark::kUpgradePrompt},
      {5, 1, UpgradeMark::kUpgradePrompt},
      {5, 2, UpgradeMark::kShowTipsBit},    // only 5.2 reads the tips bit
      {5, 3, UpgradeMark::kNone},           // later products need nothing
      {6, 0, UpgradeMark::kNone},
  };
  for (const Case& c : cases)
    EXPECT_EQ(UpgradeMarkFor(c.major, c.minor), c.mark) << c.major << "." << c.minor;
}

TEST(UpgradePromptTest, TextsAreChosenAndCutToTheirFields) {
  EXPECT_STREQ(EndSessionTextKey(true), L"ID_UPDATE_PROMPT_LOGOFF");
  EXPECT_STREQ(EndSessionTextKey(false), L"ID_UPDATE_PROMPT");
  EXPECT_TRUE(IsSilentUpgrade(true, true));
  EXPECT_FALSE(IsSilentUpgrade(true, false));
  EXPECT_FALSE(IsSilentUpgrade(false, true));
  // A field of 128 characters holds 127 and the terminator.
  EXPECT_EQ(FitText(std::wstring(200, L'x'), 128), std::wstring(127, L'x'));
  EXPECT_EQ(FitText(std::wstring(127, L'x'), 128), std::wstring(127, L'x'));
  EXPECT_EQ(FitText(L"short", 64), L"short");
}

TEST(UpgradePromptTest, MarksLandInTheUsersExperienceKey) {
  const wchar_t* key_path = L"Software\\NorvaleVantaSecurity\\Experience";
  RegDeleteTreeW(HKEY_CURRENT_USER, key_path);
  RegKey key;
  ASSERT_EQ(key.Create(HKEY_CURRENT_USER, key_path, KEY_ALL_ACCESS), ERROR_SUCCESS);
  ASSERT_EQ(key.WriteDword(L"ShowTipsValue", 0x3), ERROR_SUCCESS);

  EXPECT_TRUE(ApplyUpgradeMark(UpgradeMark::kShowTipsBit));
  EXPECT_EQ(key.ReadDword(L"ShowTipsValue"), std::optional<DWORD>(0xB));  // other bits kept
  EXPECT_FALSE(key.HasValue(L"UpgradePrompt"));

  EXPECT_TRUE(ApplyUpgradeMark(UpgradeMark::kUpgradePrompt));
  EXPECT_EQ(key.ReadDword(L"UpgradePrompt"), std::optional<DWORD>(1));

  EXPECT_TRUE(ApplyUpgradeMark(UpgradeMark::kNone));
  EXPECT_EQ(key.ReadDword(L"ShowTipsValue"), std::optional<DWORD>(0xB));
  RegDeleteTreeW(HKEY_CURRENT_USER, key_path);
}

}  // namespace
}  // namespace norvale
