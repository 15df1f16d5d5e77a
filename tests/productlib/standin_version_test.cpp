// The stand-in version library carries what the installer reads from it: a
// file version and the edition in brackets in the product name.
#include <gtest/gtest.h>

#include <vector>

#include "common/wstr.h"
#include "productlib/product_fixture.h"
#include "support/test_paths.h"

namespace norvale {
namespace {

TEST(StandInVersion, VersionBlockNamesTheEdition) {
  std::wstring path = JoinPath(test::BinFolder(), L"VXVer.dll");
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
  ASSERT_GT(size, 0u);
  std::vector<BYTE> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_NE(fixed->dwFileVersionMS, 0u);
  WORD* translation = nullptr;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                             reinterpret_cast<void**>(&translation), &length));
  ASSERT_GE(length, 4u);
  std::wstring key = FormatW(L"\\StringFileInfo\\%04x%04x\\ProductName", translation[0], translation[1]);
  wchar_t* name = nullptr;
  ASSERT_TRUE(VerQueryValueW(block.data(), key.c_str(), reinterpret_cast<void**>(&name), &length));
  EXPECT_EQ(std::wstring(name), L"Norvale Vanta Security (Professional)");
}

}  // namespace
}  // namespace norvale
