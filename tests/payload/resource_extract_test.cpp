// ExtractResource on this program's own fixture resources: containers are
// decoded, plain bytes are written unchanged, and a block that carries the
// container magic but cannot be decoded fails without leaving a file.
#include <gtest/gtest.h>

#include <string>

#include "common/unique_handle.h"
#include "payload/container.h"
#include "payload/payload_test_util.h"
#include "support/temp_folder.h"

namespace norvale {
namespace {

using test::FixtureBytes;

TEST(ExtractResource, WritesDecodedOrUnchangedOrNothing) {
  const std::string sample = FixtureBytes(test::kSampleBin);
  ASSERT_FALSE(sample.empty());
  struct Case {
    const char* what;
    int id;
    bool ok;
  } cases[] = {
      {"container", test::kSampleAmzl, true},
      {"plain bytes", test::kSampleBin, true},
      {"a 7z archive is not a container", test::kTree7z, true},
      {"version 2 carries the magic", test::kVersion2Amzl, false},
      {"wrong digest", test::kDigestBadAmzl, false},
      {"magic but shorter than a header", test::kMagicShort, false},
  };
  test::TempFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::wstring target = folder / L"target.bin";
    // Whatever was there before is replaced, or gone when the resource fails.
    ASSERT_TRUE(test::WriteFileBytes(target, "previous contents"));
    EXPECT_EQ(ExtractResource(L"FILE", c.id, target.c_str()), c.ok);
    if (!c.ok) {
      EXPECT_FALSE(test::FileExists(target));
      continue;
    }
    const std::string expected = c.id == test::kSampleAmzl ? sample : FixtureBytes(c.id);
    EXPECT_TRUE(test::ReadFileBytes(target) == expected);
  }
}

TEST(ExtractResource, MissingResourceTouchesNothing) {
  test::TempFolder folder;
  const std::wstring target = folder / L"keep.bin";
  ASSERT_TRUE(test::WriteFileBytes(target, "keep me"));
  EXPECT_FALSE(ExtractResource(L"FILE", 999, target.c_str()));
  EXPECT_FALSE(ExtractResourceFromModule(GetModuleHandleW(nullptr), L"NOTYPE", test::kSampleBin,
                                         target.c_str()));
  EXPECT_EQ(test::ReadFileBytes(target), "keep me");
}

// A loaded library cannot be replaced: the extraction fails and the loaded
// file stays as it was, for plain and packed resources alike.
TEST(ExtractResource, LoadedLibraryIsNotReplaced) {
  test::TempFolder folder;
  const std::wstring library = folder / L"7z.dll";
  ASSERT_TRUE(ExtractResourceFromModule(GetModuleHandleW(nullptr), L"FILE", test::kCodecAmzl,
                                        library.c_str()));
  const std::string original = test::ReadFileBytes(library);
  UniqueModule loaded(LoadLibraryW(library.c_str()));
  ASSERT_TRUE(loaded.valid());
  ASSERT_NE(GetProcAddress(loaded.get(), "CreateObject"), nullptr);
  EXPECT_FALSE(ExtractResource(L"FILE", test::kSampleBin, library.c_str()));
  EXPECT_FALSE(ExtractResource(L"FILE", test::kSampleAmzl, library.c_str()));
  EXPECT_TRUE(test::ReadFileBytes(library) == original);
}

}  // namespace
}  // namespace norvale
