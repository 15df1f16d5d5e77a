// The upgrade prompt's decisions, and the mark it leaves for the installed
// product in the real registry.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "common/reg_key.h"
#include "common/wstr.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"
#include "ui/upgrade_prompt.h"

namespace norvale {
namespace {

// This table covers the versions on either side of 5.2, where the mark changes twice.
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
  // The message names the version, so a failing row is identifiable.
  for (const Case& c : cases)
    EXPECT_EQ(UpgradeMarkFor(c.major, c.minor), c.mark) << c.major << "." << c.minor;
}

TEST(UpgradePromptTest, TextsAreChosenAndCutToTheirFields) {
  // The key chosen depends only on the flag passed.
  EXPECT_STREQ(EndSessionTextKey(true), L"ID_UPDATE_PROMPT_LOGOFF");
  EXPECT_STREQ(EndSessionTextKey(false), L"ID_UPDATE_PROMPT");
  // Only both flags true give a silent upgrade; either one false does not.
  EXPECT_TRUE(IsSilentUpgrade(true, true));
  EXPECT_FALSE(IsSilentUpgrade(true, false));
  EXPECT_FALSE(IsSilentUpgrade(false, true));
  // A field of 128 characters holds 127 and the terminator.
  EXPECT_EQ(FitText(std::wstring(200, L'x'), 128), std::wstring(127, L'x'));
  // Text of exactly 127 characters already fits and is returned unchanged.
  EXPECT_EQ(FitText(std::wstring(127, L'x'), 128), std::wstring(127, L'x'));
  EXPECT_EQ(FitText(L"short", 64), L"short");
}

TEST(UpgradePromptTest, MarksLandInTheUsersExperienceKey) {
  const wchar_t* key_path = L"Software\\NorvaleVantaSecurity\\Experience";
  // Removed first, so values left by earlier runs cannot satisfy the checks.
  RegDeleteTreeW(HKEY_CURRENT_USER, key_path);
  RegKey key;
  ASSERT_EQ(key.Create(HKEY_CURRENT_USER, key_path, KEY_ALL_ACCESS), ERROR_SUCCESS);
  ASSERT_EQ(key.WriteDword(L"ShowTipsValue", 0x3), ERROR_SUCCESS);

  // The tips mark sets bit 0x8 over the existing value, so 0x3 becomes 0xB. It writes no
  // UpgradePrompt value.
  EXPECT_TRUE(ApplyUpgradeMark(UpgradeMark::kShowTipsBit));
  EXPECT_EQ(key.ReadDword(L"ShowTipsValue"), std::optional<DWORD>(0xB));  // other bits kept
  EXPECT_FALSE(key.HasValue(L"UpgradePrompt"));

  EXPECT_TRUE(ApplyUpgradeMark(UpgradeMark::kUpgradePrompt));
  EXPECT_EQ(key.ReadDword(L"UpgradePrompt"), std::optional<DWORD>(1));

  // kNone still reports success but leaves the values as they were.
  EXPECT_TRUE(ApplyUpgradeMark(UpgradeMark::kNone));
  EXPECT_EQ(key.ReadDword(L"ShowTipsValue"), std::optional<DWORD>(0xB));
  RegDeleteTreeW(HKEY_CURRENT_USER, key_path);
}

// The product's own VXVer.dll decides the mark.
TEST(UpgradePromptTest, InstalledProductVersionDecidesTheMark) {
  const wchar_t* key_path = L"Software\\NorvaleVantaSecurity\\Experience";
  struct Case {
    const wchar_t* library;  // copied as VXVer.dll; null: no VXVer.dll
    bool upgrade_prompt;
    bool tips_bit;
  };
  const Case cases[] = {
      {L"ui_vxver_5_0.dll", true, false},
      {L"ui_vxver_5_2.dll", false, true},
      {L"Installer.exe", false, false},  // today's version needs nothing
      {nullptr, false, false},
  };
  // Each case starts with no key and its own empty product folder.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library ? WideToUtf8(c.library) : "no VXVer.dll");
    RegDeleteTreeW(HKEY_CURRENT_USER, key_path);
    test::TempFolder product(L"product");
    if (c.library != nullptr) {
      ASSERT_TRUE(CopyFileW(test::BinFile(c.library).c_str(), (product / L"VXVer.dll").c_str(), FALSE));
    }
    // The mark is decided from the version of the folder's VXVer.dll, if one is there.
    MarkProductForUpgradeNotice(product.path());
    RegKey key;
    // If nothing was written the key may not exist. key.valid() is then false, and both checks
    // expect false.
    key.Open(HKEY_CURRENT_USER, key_path, KEY_READ);
    EXPECT_EQ(key.valid() && key.ReadDword(L"UpgradePrompt") == std::optional<DWORD>(1),
              c.upgrade_prompt);
    // Because the key was deleted first, the tips bit alone yields exactly 8.
    EXPECT_EQ(key.valid() && key.ReadDword(L"ShowTipsValue") == std::optional<DWORD>(8), c.tips_bit);
  }
  RegDeleteTreeW(HKEY_CURRENT_USER, key_path);
}

}  // namespace
}  // namespace norvale
