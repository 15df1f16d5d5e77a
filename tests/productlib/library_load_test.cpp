// Loading product libraries behind the maker's signature: genuine, tampered
// and unsigned copies of the real stand-ins, the once-only load, and the
// export block the library leaves.
#include <gtest/gtest.h>

#include "common/os_facts.h"
#include "common/unique_handle.h"
#include "productlib/product_fixture.h"
#include "productlib/public_dll_helper.h"
#include "standin_record.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"

namespace norvale {
namespace {

using testing::CopyStandIn;
using testing::Spoil;
using test::TempFolder;

size_t InitLibsCalls(const wchar_t* library) {
  return standin::ReadCallsOf(library, L"InitLibs").size();
}

TEST(LoadProductLibrary, OnlyGenuineCopiesLoad) {
  struct Case {
    const wchar_t* what;
    const wchar_t* stand_in;
    Spoil spoil;
    bool loads;
  } cases[] = {
      {L"signed base library", L"Devavirozir.dll", Spoil::kNone, true},
      {L"one code byte changed", L"Devavirozir.dll", Spoil::kTamper, false},
      {L"signature block cut off", L"Devavirozir.dll", Spoil::kUnsigned, false},
      {L"signed util library", L"Norvaleutil.dll", Spoil::kNone, true},
      {L"tampered util library", L"Norvaleutil.dll", Spoil::kTamper, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    // A distinct name per case, so no case meets a module another one loaded.
    std::wstring path = folder / (L"case" + std::to_wstring(n++) + L".dll");
    // An ASSERT inside the loop ends the whole test, so a failed copy stops the remaining cases
    // too.
    ASSERT_TRUE(CopyStandIn(c.stand_in, path, c.spoil));
    // UniqueModule frees the module at the end of each iteration, before the folder is removed.
    UniqueModule module(LoadProductLibrary(path));
    EXPECT_EQ(module.valid(), c.loads);
  }
  TempFolder folder;
  EXPECT_EQ(LoadProductLibrary(folder / L"missing.dll"), nullptr);
}

TEST(LoadProductLibrary, RefusesAFileSomeoneIsWriting) {
  TempFolder folder;
  std::wstring path = folder / L"being_written.dll";
  ASSERT_TRUE(CopyStandIn(L"Norvaleutil.dll", path));
  {
    UniqueFile writer(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(writer.valid());
    EXPECT_EQ(LoadProductLibrary(path), nullptr);
  }
  UniqueModule module(LoadProductLibrary(path));
  EXPECT_TRUE(module.valid());
}

TEST(PublicDllHelper, LoadsOnceAndCallsInitLibsOnlyForGenuineFiles) {
  struct Case {
    const wchar_t* what;
    Spoil spoil;
    bool loads;
  } cases[] = {
      {L"signed", Spoil::kNone, true},
      {L"tampered", Spoil::kTamper, false},
      {L"unsigned", Spoil::kUnsigned, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    // The file name comes from the case, for example "tampered_base.dll", so each case loads a
    // distinct path.
    std::wstring path = folder / (std::wstring(c.what) + L"_base.dll");
    ASSERT_TRUE(CopyStandIn(L"Devavirozir.dll", path, c.spoil));
    size_t before = InitLibsCalls(L"Devavirozir.dll");
    CBaseLibrary base;
    EXPECT_FALSE(base.Attempted());
    // Attempted turns true after any Load, whether it succeeded or not.
    EXPECT_EQ(base.Load(path), c.loads);
    EXPECT_TRUE(base.Attempted());
    // InitLibs runs exactly once for a genuine file and never for a refused one.
    EXPECT_EQ(InitLibsCalls(L"Devavirozir.dll"), before + (c.loads ? 1 : 0));
    EXPECT_EQ(base.module() != nullptr, c.loads);
    EXPECT_EQ(base.CreateObjectEntry() != nullptr, c.loads);
    // A second call, even for another file, answers the first result.
    EXPECT_EQ(base.Load(test::BinFolder() + L"\\Devavirozir.dll"), c.loads);
    EXPECT_EQ(InitLibsCalls(L"Devavirozir.dll"), before + (c.loads ? 1 : 0));
  }
}

TEST(PublicDllHelper, InitLibsGetsTheFullBlock) {
  TempFolder folder;
  std::wstring path = folder / L"block_base.dll";
  ASSERT_TRUE(CopyStandIn(L"Devavirozir.dll", path));
  size_t before = InitLibsCalls(L"Devavirozir.dll");
  CBaseLibrary base;
  ASSERT_TRUE(base.Load(path));
  auto calls = standin::ReadCallsOf(L"Devavirozir.dll", L"InitLibs");
  ASSERT_EQ(calls.size(), before + 1);
  // The recorded line holds tab-separated fields: library, entry, the loaded path, and 256, the
  // same capacity at which ExportBlockEntry below stops answering.
  EXPECT_EQ(calls.back(), L"Devavirozir.dll\tInitLibs\t" + path + L"\t256");
}

// CUtilLibrary refuses a file lacking the entries it needs: Load fails, the module stays null and
// even index 0 gives null.
TEST(PublicDllHelper, LibraryWithoutEitherEntryIsNotLoaded) {
  // The version library has no code at all, the i18n library only "CreateI18N".
  for (const wchar_t* name : {L"VXVer.dll", L"i18n.dll"}) {
    SCOPED_TRACE(name);
    TempFolder folder;
    std::wstring path = folder / (std::wstring(L"no_entry_") + name);
    ASSERT_TRUE(CopyStandIn(name, path));
    CUtilLibrary library;
    EXPECT_FALSE(library.Load(path));
    EXPECT_EQ(library.module(), nullptr);
    EXPECT_EQ(library.GetFunction(0), nullptr);
  }
}

TEST(PublicDllHelper, GetFunctionStopsAtTheCountTheLibraryLeft) {
  TempFolder folder;
  std::wstring path = folder / L"count_base.dll";
  ASSERT_TRUE(CopyStandIn(L"Devavirozir.dll", path));
  CBaseLibrary base;
  // GetFunction answers null for every index until a load succeeded.
  EXPECT_EQ(base.GetFunction(3), nullptr) << "nothing before the load";
  ASSERT_TRUE(base.Load(path));
  struct Case {
    DWORD index;
    bool present;
  } cases[] = {
      {0, false},  {2, false},   {3, true},    {10, true},          {11, true},
      {12, false},  // the stand-in leaves a count of 12
      {255, false}, {256, false}, {0xFFFFFFFF, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base.GetFunction(c.index) != nullptr, c.present) << "index " << c.index;
  }
}

// Tests ExportBlockEntry alone: every slot points at the block itself, so a null answer can only
// come from the bounds and loaded checks, not from an empty slot.
TEST(ExportBlockEntry, NeverReadsBeyondTheBlock) {
  static ExportBlock block = {};
  for (DWORD i = 0; i < kExportBlockCapacity; ++i) block.functions[i] = &block;
  struct Case {
    const char* what;
    DWORD count;
    bool loaded;
    DWORD index;
    bool present;
  } cases[] = {
      {"inside the count", 12, true, 11, true},
      {"at the count", 12, true, 12, false},
      {"not loaded", 12, false, 3, false},
      {"count of zero", 0, true, 0, false},
      {"count above the capacity, last slot", 1000, true, 255, true},
      {"count above the capacity, beyond", 1000, true, 256, false},
  };
  for (const auto& c : cases) {
    // The count is rewritten per case; with 1000, above the capacity, the capacity caps the
    // lookup, so slot 255 answers and 256 gives null.
    block.count = c.count;
    EXPECT_EQ(ExportBlockEntry(block, c.loaded, c.index) != nullptr, c.present) << c.what;
  }
}

TEST(BaseLibraryExports, OsVersionFillsOnlyTheFullStructure) {
  TempFolder folder;
  std::wstring path = folder / L"os_base.dll";
  ASSERT_TRUE(CopyStandIn(L"Devavirozir.dll", path));
  CBaseLibrary base;
  ASSERT_TRUE(base.Load(path));
  auto os_version = base.GetFunctionAs<OsVersionFn>(kBaseOsVersionIndex);
  ASSERT_NE(os_version, nullptr);

  // The export fills the structure only when its size field is kOsVersionInfoSize; major and minor
  // must match what CurrentOsFacts reports.
  OSVERSIONINFOEXW info = {};
  info.dwOSVersionInfoSize = kOsVersionInfoSize;
  ASSERT_TRUE(os_version(&info, 0));
  EXPECT_EQ(info.dwMajorVersion, CurrentOsFacts().major);
  EXPECT_EQ(info.dwMinorVersion, CurrentOsFacts().minor);

  OSVERSIONINFOEXW small = {};
  // A smaller OSVERSIONINFOW size makes the call fail and leaves the fields as they were, so major
  // stays 0.
  small.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
  EXPECT_FALSE(os_version(&small, 0));
  EXPECT_EQ(small.dwMajorVersion, 0u);
}

TEST(BaseLibraryExports, CreateObjectMakesOnlyTheFileTrustClass) {
  TempFolder folder;
  std::wstring path = folder / L"object_base.dll";
  ASSERT_TRUE(CopyStandIn(L"Devavirozir.dll", path));
  CBaseLibrary base;
  ASSERT_TRUE(base.Load(path));
  CreateObjectFn create = base.CreateObjectEntry();
  ASSERT_NE(create, nullptr);
  void* object = nullptr;
  // Any class id other than kFileTrustClassId, here IID_IUnknown, gives CLASS_E_CLASSNOTAVAILABLE
  // and leaves the out pointer null.
  EXPECT_EQ(create(&IID_IUnknown, &object), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(object, nullptr);
  ASSERT_EQ(create(&kFileTrustClassId, &object), S_OK);
  ASSERT_NE(object, nullptr);
  auto* trust = static_cast<IFileTrust*>(object);
  // A genuine file: the appended block answers through property 5.
  EXPECT_NE(trust->CheckFile(path.c_str(), 0), 0);
  DWORD value = 0;
  EXPECT_EQ(trust->GetProperty(kTrustPropertyBlock, &value), S_OK);
  // The block property reflects the last CheckFile on this object: 0x30000 after the genuine file,
  // 0 after the tampered one.
  EXPECT_EQ(value, 0x30000u);
  std::wstring tampered = folder / L"object_tampered.dll";
  ASSERT_TRUE(CopyStandIn(L"Devavirozir.dll", tampered, Spoil::kTamper));
  EXPECT_EQ(trust->CheckFile(tampered.c_str(), 0), 0);
  EXPECT_EQ(trust->GetProperty(kTrustPropertyBlock, &value), S_OK);
  EXPECT_EQ(value, 0u);
  // Release balances the reference that create handed out.
  trust->Release();
}

}  // namespace
}  // namespace norvale
