// Byte comparison across the 1 MiB chunk edges, and the process lookup by
// executable name.
#include <gtest/gtest.h>

#include "common/wstr.h"
#include "install/files/file_compare.h"
#include "install/install_test_util.h"
#include "install/script/process_lookup.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"

namespace norvale {
namespace {

using testing_util::WriteBytes;

// The sequence is fixed, so a pair built from the same size is equal; the i >> 11 term changes
// every 2048 bytes, so the bytes are not a plain 256-byte cycle.
std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131) ^ (i >> 11));
  return bytes;
}

// The bytes arrive by value, so the caller's copy is untouched; XOR with the nonzero 0x5A always
// changes the byte at `at`.
std::string Flipped(std::string bytes, size_t at) {
  bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
  return bytes;
}

// Besides the chunk edges, the table expects two empty files and a pair with one file missing to
// compare as unequal.
TEST(FilesEqual, Cases) {
  const size_t mib = kCompareChunkBytes;
  // One chunk plus 10 bytes leaves a short last chunk, so a difference in its final byte is
  // checked past the first full read.
  const std::string big = Pattern(mib + 10);
  // With exactly two chunks, offsets mib - 1 and mib sit on either side of the boundary between
  // the first and second read.
  const std::string two_chunks = Pattern(2 * mib);
  struct Case {
    const char* why;
    std::optional<std::string> a, b;  // nothing: the file does not exist
    bool expected;
  } cases[] = {
      {"equal", std::string("abc"), std::string("abc"), true},
      {"different", std::string("abc"), std::string("abd"), false},
      {"different size", std::string("abc"), std::string("abcd"), false},
      {"both empty", std::string(), std::string(), false},
      {"one missing", std::string("abc"), std::nullopt, false},
      {"over 1 MiB, equal", big, big, true},
      {"over 1 MiB, last byte differs", big, Flipped(big, big.size() - 1), false},
      {"two whole chunks, equal", two_chunks, two_chunks, true},
      {"first byte of the second chunk differs", two_chunks, Flipped(two_chunks, mib), false},
      {"last byte of the first chunk differs", two_chunks, Flipped(two_chunks, mib - 1), false},
  };
  test::TempFolder scratch(L"compare");
  for (const auto& c : cases) {
    const std::wstring a = scratch / L"a.bin", b = scratch / L"b.bin";
    // Both files are deleted before every row so that a file left by the previous row cannot stand
    // in for one the row marks as missing.
    DeleteFileW(a.c_str());
    DeleteFileW(b.c_str());
    if (c.a) {
      ASSERT_TRUE(WriteBytes(a, *c.a));
    }
    if (c.b) {
      ASSERT_TRUE(WriteBytes(b, *c.b));
    }
    EXPECT_EQ(FilesEqual(a, b), c.expected) << c.why;
    // The same answer is expected with the arguments swapped, so neither side is treated as the
    // reference.
    EXPECT_EQ(FilesEqual(b, a), c.expected) << c.why << " (swapped)";
  }
}

// A file another program holds open for writing can still be compared.
TEST(FilesEqual, FileOpenElsewhere) {
  test::TempFolder scratch(L"compareopen");
  const std::wstring a = scratch / L"a.bin", b = scratch / L"b.bin";
  ASSERT_TRUE(WriteBytes(a, "content"));
  ASSERT_TRUE(WriteBytes(b, "content"));
  // The handle stays open for writing with read and write sharing, so the comparison has to open
  // the file in a way that allows an existing writer.
  UniqueFile held(CreateFileW(b.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held.valid());
  EXPECT_TRUE(FilesEqual(a, b));
}

// The test binary's own name must be found in every letter case and report this process's id.
TEST(IsProcessRunning, OwnNameFoundMissingNameNot) {
  std::wstring own = FileNameOf(test::OwnExe());
  std::wstring upper = own;
  // Upper-cases the buffer in place; the size is in characters.
  CharUpperBuffW(&upper[0], static_cast<DWORD>(upper.size()));
  for (const std::wstring& name : {own, upper, ToLower(own)}) {
    DWORD pid = 0;
    EXPECT_TRUE(IsProcessRunning(name, pid)) << WideToUtf8(name);
    EXPECT_EQ(pid, GetCurrentProcessId()) << WideToUtf8(name);
  }
  // The id starts at 12345 so the check below shows that a miss leaves it untouched.
  DWORD pid = 12345;
  EXPECT_FALSE(IsProcessRunning(L"RIDezidaVuzizir_missing.exe", pid));
  EXPECT_EQ(pid, 12345u);
  // An empty name matches no process.
  EXPECT_FALSE(IsProcessRunning(L"", pid));
}

}  // namespace
}  // namespace norvale
