// Vouching for product files through the base library's file-trust object,
// with a real base library that hands out no export 10.
#include <gtest/gtest.h>

#include "productlib/product_abi.h"
#include "productlib/product_environment.h"
#include "productlib/product_resources.h"
#include "productlib/public_dll_helper.h"
#include "productlib/trusted_files.h"
#include "standin_record.h"
#include "support/temp_folder.h"

namespace norvale {
namespace {

using testing::CopyStandIn;
using testing::ProductFolderEnvironment;
using testing::Spoil;
using test::TempFolder;

// Registered during static initialization, so gtest runs its SetUp before any test here; the
// product folder gets DevavirozirNoVerify.dll as its Devavirozir.dll, and since the base library
// loads once per process, every test in this program sees that library.
auto* const g_environment = ::testing::AddGlobalTestEnvironment(
    new ProductFolderEnvironment(L"DevavirozirNoVerify.dll"));

// Declared first: it must run before anything tries the base library.
TEST(ObjectTrust, ProductResourcesWaitForTheBaseLibrary) {
  // BaseLibrary is process-wide, so this only holds if no earlier test loaded it; shuffled runs
  // break it.
  ASSERT_FALSE(BaseLibrary().Attempted()) << "run this program's tests in declaration order";
  std::wstring folder = ProductFolderEnvironment::Folder();
  // The "untouched" sentinel shows a failed LoadI18nLibrary leaves the language folder alone.
  wchar_t language_folder[kLanguageFolderChars] = L"untouched";
  EXPECT_FALSE(LoadI18nLibrary(folder + L"\\i18n.dll", language_folder).valid());
  EXPECT_EQ(std::wstring(language_folder), L"untouched");
  EXPECT_FALSE(LoadUrlSettingsLibrary(folder + L"\\i18n\\ru\\UrlSettings.dll.locale").valid());
  // No CreateI18N call was recorded, so the language library's code never ran.
  EXPECT_TRUE(standin::ReadCallsOf(L"i18n.dll", L"CreateI18N").empty());
  EXPECT_FALSE(BaseLibrary().Attempted()) << "they do not load it themselves";
}

TEST(ObjectTrust, FileTrustObjectVouchesWhenExportTenIsMissing) {
  // With export 10 absent and the OS version export present, verification must go through the
  // file-trust object.
  ASSERT_TRUE(EnsureBaseLibrary());
  ASSERT_EQ(BaseLibrary().GetFunction(kBaseVerifyFileIndex), nullptr);
  ASSERT_NE(BaseLibrary().GetFunction(kBaseOsVersionIndex), nullptr);

  TempFolder folder;
  struct Case {
    const wchar_t* what;
    Spoil spoil;
    bool trusted;
    int kind;
  } cases[] = {
      {L"genuine", Spoil::kNone, true, 4},  // appended block: property 5 answers 0x30000
      {L"tampered", Spoil::kTamper, false, -1},
      {L"unsigned", Spoil::kUnsigned, false, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::wstring path = folder / (std::wstring(c.what) + L".dll");
    ASSERT_TRUE(CopyStandIn(L"Norvaleutil.dll", path, c.spoil));
    // IsTrustedFile and VerifyProductFile each call CheckFile once, hence two more records; the
    // last one carries the path, flags 0 and the kind found.
    size_t checks = standin::ReadCallsOf(L"Devavirozir.dll", L"FileTrust.CheckFile").size();
    EXPECT_EQ(IsTrustedFile(path), c.trusted);
    // The sentinel 99 proves VerifyProductFile writes the kind even on refusal, as -1.
    int kind = 99;
    EXPECT_EQ(VerifyProductFile(path, &kind), c.trusted);
    EXPECT_EQ(kind, c.kind);
    auto calls = standin::ReadCallsOf(L"Devavirozir.dll", L"FileTrust.CheckFile");
    ASSERT_EQ(calls.size(), checks + 2);
    EXPECT_EQ(calls.back(), L"Devavirozir.dll\tFileTrust.CheckFile\t" + path + L"\t0\t" +
                                std::to_wstring(c.kind));
  }
  // VerifyFile is never recorded, since the base library hands out no export 10.
  EXPECT_TRUE(standin::ReadCallsOf(L"Devavirozir.dll", L"VerifyFile").empty());
  // The util library and the language library are vouched for the same way.
  EXPECT_TRUE(EnsureUtilLibrary());
  EXPECT_TRUE(UtilLibrary().Loaded());
  wchar_t language_folder[kLanguageFolderChars] = {};
  std::wstring i18n = ProductFolderEnvironment::Folder() + L"\\i18n.dll";
  EXPECT_TRUE(LoadI18nLibrary(i18n, language_folder).valid());
}

// Certificate values vouch with kind 1 when bits 12-15 hold level 2 or more, so 0x20000 with those
// bits zero does not; block values 0x30000 and 0x3FFFF give 4 but 0x20000 does not; resource
// values 0x300 and 0x3300 give 3 but 0x200 does not.
TEST(ObjectTrust, PropertyAnswersMapToKinds) {
  struct Case {
    DWORD id;
    DWORD value;
    int kind;
  } cases[] = {
      {kTrustPropertyCertificate, 0x2000, 1},   // level 2 in bits 12-15
      {kTrustPropertyCertificate, 0x3FFF, 1},   // level 3, other bits ignored
      {kTrustPropertyCertificate, 0x1000, -1},  // level 1 is not enough
      {kTrustPropertyCertificate, 0x20000, -1},
      {kTrustPropertyBlock, 0x30000, 4},
      {kTrustPropertyBlock, 0xF3FFFF & 0x3FFFF, 4},
      {kTrustPropertyBlock, 0x20000, -1},
      {kTrustPropertyResource, 0x300, 3},
      {kTrustPropertyResource, 0x3300, 3},
      {kTrustPropertyResource, 0x200, -1},
      {6, 0xFFFFFFFF, -1},  // no other property vouches
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KindFromTrustProperty(c.id, c.value), c.kind) << c.id << " 0x" << std::hex << c.value;
  }
}

}  // namespace
}  // namespace norvale
