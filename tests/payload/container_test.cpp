// The container decoder: every result code from a small crafted block, and
// a round trip of the real archive library through amzlpack.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "payload/container.h"
#include "payload/payload_test_util.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"

namespace norvale {
namespace {

using test::FixtureBytes;

// Stores value little-endian: 0x12345678 becomes bytes 78 56 34 12. The block must already hold
// offset + 4 bytes.
void PutLe32(std::string* block, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) (*block)[offset + i] = static_cast<char>(value >> (8 * i));
}

uint32_t GetLe32(const std::string& block, size_t offset) {
  uint32_t value = 0;
  // Reads from the highest byte down so earlier bytes end up in the low bits; the inverse of
  // PutLe32.
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(block[offset + i]);
  return value;
}

TEST(Container, IsContainerReadsOnlyTheHeader) {
  const std::string valid = FixtureBytes(test::kSampleAmzl);
  ASSERT_GT(valid.size(), kContainerHeaderSize);
  struct Case {
    const char* what;
    std::string block;
    int expected;
  } cases[] = {
      {"packed by amzlpack", valid, 0},
      {"a header alone is enough", valid.substr(0, 32), 0},
      {"one byte short of a header", valid.substr(0, 31), kContainerNotContainer},
      {"the 7z signature", FixtureBytes(test::kTree7z), kContainerNotContainer},
      {"plain bytes", FixtureBytes(test::kSampleBin), kContainerNotContainer},
      {"version 2", FixtureBytes(test::kVersion2Amzl), kContainerNewerVersion},
  };
  // Only the header is checked: a bare 32-byte prefix passes while 31 bytes is refused, and a
  // version 2 header is recognised but reported as newer.
  for (const auto& c : cases)
    EXPECT_EQ(IsContainer(c.block.data(), c.block.size()), c.expected) << c.what;
  // A null pointer is refused even with a nonzero size.
  EXPECT_EQ(IsContainer(nullptr, 100), kContainerNotContainer);
}

TEST(Container, EveryResultCode) {
  const std::string valid = FixtureBytes(test::kSampleAmzl);
  const std::string sample = FixtureBytes(test::kSampleBin);
  ASSERT_FALSE(valid.empty());
  // Offset 8 holds the decoded size, which the edits below move by one each way.
  ASSERT_EQ(GetLe32(valid, 8), sample.size());
  test::TempFolder folder;
  const std::wstring target = folder / L"out.bin";

  using Edit = std::function<void(std::string*)>;
  // Fields the edits touch: byte 3 lies in the magic, the version at 4, decoded size at 8, payload
  // size at 12 (block size minus 32), byte 20 in the digest. The payload starts at 32 with its
  // first stream byte at 37.
  struct Case {
    const char* what;
    Edit edit;
    int expected;
  } cases[] = {
      {"valid", [](std::string*) {}, kContainerWritten},
      {"version 0 is still read", [](std::string* b) { PutLe32(b, 4, 0); }, kContainerWritten},
      {"short", [](std::string* b) { b->resize(20); }, kContainerNotContainer},
      {"wrong magic", [](std::string* b) { (*b)[3] = 'm'; }, kContainerNotContainer},
      {"version 2", [](std::string* b) { PutLe32(b, 4, 2); }, kContainerNewerVersion},
      {"payload size one too large", [](std::string* b) { PutLe32(b, 12, GetLe32(*b, 12) + 1); },
       kContainerSizeMismatch},
      {"block cut by one byte", [](std::string* b) { b->pop_back(); }, kContainerSizeMismatch},
      {"digest changed", [](std::string* b) { (*b)[20] ^= 0x40; }, kContainerDigestMismatch},
      {"decoded size one too small: the digest catches it",
       [](std::string* b) { PutLe32(b, 8, GetLe32(*b, 8) - 1); }, kContainerDigestMismatch},
      {"decoded size one too large: the stream ends at its marker",
       [](std::string* b) { PutLe32(b, 8, GetLe32(*b, 8) + 1); }, kContainerLengthMismatch},
      {"decoded size 0", [](std::string* b) { PutLe32(b, 8, 0); }, kContainerNoBuffer},
      {"decoded size beyond any buffer", [](std::string* b) { PutLe32(b, 8, 0xFFFFFFF0u); },
       kContainerNoBuffer},
      {"stream does not start with a zero byte", [](std::string* b) { (*b)[37] = '\x7F'; },
       kContainerDecoderError},
      {"properties byte out of range", [](std::string* b) { (*b)[32] = '\xE1'; },
       kContainerDecoderError},
      {"stream cut short", [](std::string* b) {
         // Drops 200 bytes, then fixes the payload size so the size check passes and only the
         // decoder meets the cut: 1000 bytes become 800 with payload size 768.
         b->resize(b->size() - 200);
         PutLe32(b, 12, static_cast<uint32_t>(b->size() - 32));
       }, kContainerDecoderError},
      {"payload too short for the properties", [](std::string* b) {
         // Keeps the header plus two payload bytes with a matching size field, fewer than the
         // properties at offsets 32 through 36 need.
         b->resize(34);
         PutLe32(b, 12, 2);
       }, kContainerDecoderError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string block = valid;
    c.edit(&block);
    // Removing the previous case's output keeps a failing case from passing on a stale file.
    DeleteFileW(target.c_str());
    EXPECT_EQ(DecodeContainerToFile(block.data(), block.size(), target.c_str()), c.expected);
    // Only a written result leaves a file; each failure must leave none.
    if (c.expected == kContainerWritten)
      EXPECT_TRUE(test::ReadFileBytes(target) == sample);
    else
      EXPECT_FALSE(test::FileExists(target));
  }
  // Null with size 0 yields NoBuffer here, while IsContainer gives NotContainer for null.
  EXPECT_EQ(DecodeContainerToFile(nullptr, 0, target.c_str()), kContainerNoBuffer);
  // A valid block aimed into a missing folder fails with CreateFailed; no parent folder is made.
  EXPECT_EQ(DecodeContainerToFile(valid.data(), valid.size(), (folder / L"missing\\out.bin").c_str()),
            kContainerCreateFailed);
}

// The archive library the installer carries, packed at build time, decodes
// to exactly the file it was packed from.
TEST(Container, PackedCodecLibraryRoundTrip) {
  const std::string packed = FixtureBytes(test::kCodecAmzl);
  const std::string original = test::ReadFileBytes(test::BinFile(L"7z.dll"));
  ASSERT_FALSE(original.empty());
  ASSERT_EQ(IsContainer(packed.data(), packed.size()), 0);
  // The packed library carries version 1, properties byte 0x5D and 64 << 20 = 67108864 at offset
  // 33.
  EXPECT_EQ(GetLe32(packed, 4), 1u);
  EXPECT_EQ(static_cast<uint8_t>(packed[32]), 0x5D);
  EXPECT_EQ(GetLe32(packed, 33), 64u << 20);
  std::unique_ptr<uint8_t[]> decoded;
  size_t decoded_size = 0;
  // The decoded buffer comes back owned with its size and is compared byte for byte with the
  // 7z.dll beside the tests.
  ASSERT_EQ(DecodeContainer(packed.data(), packed.size(), &decoded, &decoded_size), 0);
  ASSERT_EQ(decoded_size, original.size());
  EXPECT_EQ(std::memcmp(decoded.get(), original.data(), decoded_size), 0);
  EXPECT_LT(packed.size(), original.size() / 2);
}

}  // namespace
}  // namespace norvale
