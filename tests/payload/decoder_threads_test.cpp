// The threads the real 7z.dll decodes an archive of independent LZMA2 blocks
// with: as many as the extraction tells it, each calling the installer back
// in turn, and by default one per processor the process may run on.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "common/unique_handle.h"
#include "payload/archive_extract.h"
#include "payload/container.h"
#include "payload/payload_test_util.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"

namespace norvale {
namespace {

// Notes which threads report finished items; the library serialises the
// calls, so no lock is needed.
class CThreadRecordingCallback final : public IExtractCallback {
 public:
  std::set<DWORD> writer_threads;
  std::vector<std::wstring> files;
  int32_t success = -1;

  int32_t OnExtractStart(const wchar_t*, const wchar_t*) override { return 0; }
  int32_t OnItemStart(uint32_t, uint32_t, const wchar_t*, bool, const FILETIME*) override {
    return 0;
  }
  int32_t OnItemExtracted(uint32_t, uint32_t, const wchar_t* path, bool is_folder) override {
    writer_threads.insert(GetCurrentThreadId());
    if (!is_folder) files.push_back(path);
    return 0;
  }
  int32_t OnExtractEnd(int32_t ok) override {
    success = ok;
    return 0;
  }
};

class DecoderThreads : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(LoadCodecLibrary(test::BinFile(L"7z.dll").c_str()));
  }
  static void TearDownTestSuite() { FreeCodecLibrary(); }

  // Extracts the chunked fixture with `threads` and checks every file whole.
  CThreadRecordingCallback Extract(uint32_t threads) {
    const std::wstring archive = folder_ / L"chunked.7z";
    EXPECT_TRUE(ExtractResource(L"FILE", test::kChunked7z, archive.c_str()));
    UniqueFile handle(CreateFileW(archive.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_TRUE(handle.valid());
    const std::wstring out = folder_ / (L"out" + std::to_wstring(threads));
    CThreadRecordingCallback callback;
    EXPECT_EQ(ExtractArchiveFrom(handle.get(), archive.c_str(), out.c_str(), &callback, nullptr,
                                 threads),
              0);
    EXPECT_EQ(callback.success, 1);
    EXPECT_EQ(callback.files.size(), 8u);
    for (int i = 0; i < 8; ++i) {
      // Each part starts with its own first line and is longer than one line:
      // a block decoded on the wrong thread or written in the wrong order shows.
      const std::string bytes = test::ReadFileBytes(out + L"\\part" + std::to_wstring(i) + L".bin");
      const std::string first = "chunk " + std::to_string(i) + " line 000000\n";
      EXPECT_EQ(bytes.compare(0, first.size(), first), 0) << "part" << i;
      EXPECT_GT(bytes.size(), 400000u) << "part" << i;
    }
    return callback;
  }

  test::TempFolder folder_;
};

TEST_F(DecoderThreads, ItemsComeFromAsManyThreadsAsTheDecoderIsGiven) {
  struct Case {
    uint32_t threads;
    size_t writers;
    const char* what;
  };
  const Case cases[] = {
      {1, 1, "one thread: every item from the calling thread"},
      {2, 2, "two threads: the blocks alternate between two writers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Extract(c.threads).writer_threads.size(), c.writers);
  }
}

TEST_F(DecoderThreads, EveryProcessorByDefault) {
  const size_t processors = ProcessorsOfThisProcess();
  // One processor gives one writer whether or not the default follows the
  // processors: nothing here could tell a fault from the right answer.
  if (processors < 2) GTEST_SKIP() << "one processor: the default cannot be told from one thread";
  // The fixture has four blocks, so more than two processors still show two writers at least.
  EXPECT_GE(Extract(kEveryProcessor).writer_threads.size(), 2u);
}

TEST(ProcessorCount, FollowsTheAffinityMask) {
  DWORD_PTR process_mask = 0;
  DWORD_PTR system_mask = 0;
  ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask));
  size_t bits = 0;
  for (DWORD_PTR m = process_mask; m != 0; m &= m - 1) ++bits;
  EXPECT_EQ(ProcessorsOfThisProcess(), bits);
  // Pinned to its lowest processor, the process has one to decode with.
  ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), process_mask & (~process_mask + 1)));
  EXPECT_EQ(ProcessorsOfThisProcess(), 1u);
  EXPECT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), process_mask));
}

}  // namespace
}  // namespace norvale
