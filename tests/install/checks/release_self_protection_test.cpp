// Releasing the installed product's self-protection through its real
// stand-in tool, on systems where the protection applies and where it does not.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "common/os_facts.h"
#include "common/reg_key.h"
#include "install/checks/release_self_protection.h"
#include "productlib/public_dll_helper.h"
#include "standin_record.h"
#include "support/test_paths.h"

namespace norvale {
namespace {

const wchar_t kProduct[] = L"C:\\SelfProtected";
const wchar_t kAnswerKey[] = L"SOFTWARE\\NorvaleStandIn\\NorvaleSPTool";

OsFacts Windows7x64() {
  OsFacts facts = ReadSystemOsFacts();
  facts.native_arch = PROCESSOR_ARCHITECTURE_AMD64;
  facts.kernel32_ms = MAKELONG(1, 6);
  return facts;
}

class ReleaseSelfProtectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tool is started only once the product's base library vouches for it.
    static const bool base_loaded = BaseLibrary().Load(test::BinFile(L"Devavirozir.dll"));
    ASSERT_TRUE(base_loaded);
    CreateDirectoryW(kProduct, nullptr);
    CreateDirectoryW((std::wstring(kProduct) + L"\\safemon").c_str(), nullptr);
    standin::ClearCalls();
    facts_ = Windows7x64();
    OverrideOsFacts(&facts_);
  }
  void TearDown() override {
    OverrideOsFacts(nullptr);
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kAnswerKey, KEY_WOW64_32KEY, 0);
    DeleteFileW(Tool().c_str());
  }
  static std::wstring Tool() { return std::wstring(kProduct) + L"\\safemon\\NorvaleSPTool.exe"; }
  static void PlaceTool(DWORD answer) {
    ASSERT_TRUE(CopyFileW((test::BinFolder() + L"\\NorvaleSPTool.exe").c_str(), Tool().c_str(), FALSE));
    RegKey key;
    ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, kAnswerKey, KEY_ALL_ACCESS, RegView::k32), ERROR_SUCCESS);
    key.WriteDword(L"ExitCode", answer);
  }
  OsFacts facts_;
};

TEST_F(ReleaseSelfProtectionTest, ToolAnswers) {
  struct {
    DWORD answer;
    bool released;
  } rows[] = {{0, true}, {1, true}, {kSelfProtectionRefused, false}};
  for (const auto& row : rows) {
    PlaceTool(row.answer);
    EXPECT_EQ(ReleaseSelfProtection(kProduct), row.released) << std::hex << row.answer;
  }
  auto runs = standin::ReadCallsOf(L"NorvaleSPTool.exe", L"run");
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_NE(runs[0].find(L"/disablesp\t3"), std::wstring::npos) << runs[0];
}

TEST_F(ReleaseSelfProtectionTest, NothingToRelease) {
  // A missing tool lets the install go on.
  EXPECT_TRUE(ReleaseSelfProtection(kProduct));
  // Where the protection does not apply the tool is not even asked.
  PlaceTool(kSelfProtectionRefused);
  OsFacts vista64 = facts_;
  vista64.kernel32_ms = MAKELONG(0, 6);
  OsFacts server2003 = facts_;
  server2003.native_arch = PROCESSOR_ARCHITECTURE_INTEL;
  server2003.kernel32_ms = MAKELONG(2, 5);
  for (const OsFacts& facts : {vista64, server2003}) {
    OverrideOsFacts(&facts);
    EXPECT_TRUE(ReleaseSelfProtection(kProduct));
  }
  EXPECT_TRUE(standin::ReadCallsOf(L"NorvaleSPTool.exe", L"run").empty());
}

}  // namespace
}  // namespace norvale
