// The registry owner against Wine's real registry: typed round trips, a value
// longer than the caller accepts, and the 32/64-bit views.
#include <gtest/gtest.h>

#include "common/reg_key.h"

namespace norvale {
namespace {

const wchar_t kTestKey[] = L"Software\\NorvaleTest\\RegKey";

TEST(RegKey, RoundTripsAndLimits) {
  RegKey key;
  ASSERT_EQ(key.Create(HKEY_CURRENT_USER, kTestKey, KEY_ALL_ACCESS), ERROR_SUCCESS);
  EXPECT_EQ(key.WriteString(L"text", L"C:\\Apps\\Vanta Security"), ERROR_SUCCESS);
  EXPECT_EQ(key.WriteDword(L"number", 7), ERROR_SUCCESS);
  EXPECT_EQ(key.ReadString(L"text").value_or(L"?"), L"C:\\Apps\\Vanta Security");
  EXPECT_EQ(key.ReadDword(L"number").value_or(0), 7u);
  // A read limited to 16 bytes keeps the first 8 characters.
  EXPECT_EQ(key.ReadString(L"text", 16).value_or(L"?"), L"C:\\Apps\\");
  // Wrong types and missing values give nothing.
  EXPECT_FALSE(key.ReadDword(L"text").has_value());
  EXPECT_FALSE(key.ReadString(L"number").has_value());
  EXPECT_FALSE(key.ReadString(L"missing").has_value());
  EXPECT_EQ(key.DeleteValue(L"text"), ERROR_SUCCESS);
  EXPECT_FALSE(key.HasValue(L"text"));
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\NorvaleTest");
}

TEST(RegKey, ViewsAreSeparateOn64BitWindows) {
  BOOL wow64 = FALSE;
  IsWow64Process(GetCurrentProcess(), &wow64);
  if (!wow64) GTEST_SKIP() << "32-bit Windows has one registry view";
  const std::wstring sub = L"Software\\NorvaleViewTest";
  RegKey k64;
  ASSERT_EQ(k64.Create(HKEY_LOCAL_MACHINE, sub, KEY_ALL_ACCESS, RegView::k64), ERROR_SUCCESS);
  ASSERT_EQ(k64.WriteDword(L"v", 64), ERROR_SUCCESS);
  RegKey k32;
  EXPECT_NE(k32.Open(HKEY_LOCAL_MACHINE, sub, KEY_READ, RegView::k32), ERROR_SUCCESS);
  RegKey again;
  ASSERT_EQ(again.Open(HKEY_LOCAL_MACHINE, sub, KEY_READ, RegView::k64), ERROR_SUCCESS);
  EXPECT_EQ(again.ReadDword(L"v").value_or(0), 64u);
  RegDeleteKeyExW(HKEY_LOCAL_MACHINE, sub.c_str(), KEY_WOW64_64KEY, 0);
}

}  // namespace
}  // namespace norvale
