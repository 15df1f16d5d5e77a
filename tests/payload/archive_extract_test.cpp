// Extraction of real 7z archives (made by 7zz at build time) with the real
// 7z.dll: the files and folders written, the order of the callbacks and
// their answers, and archives that must fail without writing outside.
#include <gtest/gtest.h>

#include <map>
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

// Records every call as a line of text and answers OnItemStart from a table.
class CRecordingCallback final : public IExtractCallback {
 public:
  std::map<std::wstring, int32_t> answers;
  std::vector<std::wstring> calls;
  std::map<std::wstring, FILETIME> times;

  int32_t OnExtractStart(const wchar_t* archive_path, const wchar_t* output_folder) override {
    calls.push_back(L"start");
    return 0;
  }
  int32_t OnItemStart(uint32_t index, uint32_t item_count, const wchar_t* path, bool is_folder,
                      const FILETIME* modified) override {
    calls.push_back(Line(L"item", index, item_count, path, is_folder));
    if (modified) times[path] = *modified;
    auto answer = answers.find(path);
    return answer == answers.end() ? 0 : answer->second;
  }
  int32_t OnItemExtracted(uint32_t index, uint32_t item_count, const wchar_t* path,
                          bool is_folder) override {
    calls.push_back(Line(L"done", index, item_count, path, is_folder));
    return 0;
  }
  int32_t OnExtractEnd(int32_t success) override {
    calls.push_back(L"end " + std::to_wstring(success));
    return 0;
  }

  std::wstring Joined() const {
    std::wstring text;
    for (const auto& call : calls) text += call + L"\n";
    return text;
  }

 private:
  static std::wstring Line(const wchar_t* kind, uint32_t index, uint32_t count,
                           const wchar_t* path, bool is_folder) {
    return std::wstring(kind) + L" " + std::to_wstring(index) + L"/" + std::to_wstring(count) +
           L" " + path + (is_folder ? L" [folder]" : L"");
  }
};

class ArchiveExtract : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(LoadCodecLibrary(test::BinFile(L"7z.dll").c_str()));
  }
  static void TearDownTestSuite() { FreeCodecLibrary(); }

  // Writes a fixture archive into the temporary folder, as the installer
  // writes its own archive resource.
  std::wstring Archive(int id) {
    const std::wstring path = folder_ / (L"archive" + std::to_wstring(id) + L".7z");
    EXPECT_TRUE(ExtractResource(L"FILE", id, path.c_str()));
    return path;
  }

  test::TempFolder folder_;
};

// The items of tree.7z in the order the library hands them out.
const wchar_t kTreeCalls[] =
    L"start\n"
    L"item 0/7 a [folder]\ndone 0/7 a [folder]\n"
    L"item 1/7 a\\b [folder]\ndone 1/7 a\\b [folder]\n"
    L"item 2/7 a\\b\\c [folder]\ndone 2/7 a\\b\\c [folder]\n"
    L"item 3/7 emptydir [folder]\ndone 3/7 emptydir [folder]\n"
    L"item 4/7 a\\b\\c\\deep.txt\ndone 4/7 a\\b\\c\\deep.txt\n"
    L"item 5/7 a\\top.txt\ndone 5/7 a\\top.txt\n"
    L"item 6/7 root.txt\ndone 6/7 root.txt\n"
    L"end 1\n";

TEST_F(ArchiveExtract, WritesEveryItemInOrder) {
  const std::wstring archive = Archive(test::kTree7z);
  // The output folder does not exist yet, nor its parent.
  const std::wstring out = folder_ / L"new\\out";
  // A read-only file of an earlier run is replaced.
  CreateDirectoryW((folder_ / L"new").c_str(), nullptr);
  CreateDirectoryW(out.c_str(), nullptr);
  ASSERT_TRUE(test::WriteFileBytes(out + L"\\root.txt", "old"));
  ASSERT_TRUE(SetFileAttributesW((out + L"\\root.txt").c_str(), FILE_ATTRIBUTE_READONLY));

  CRecordingCallback callback;
  EXPECT_EQ(ExtractArchive(archive.c_str(), out.c_str(), &callback), 0);
  EXPECT_EQ(callback.Joined(), kTreeCalls);
  EXPECT_EQ(test::ReadFileBytes(out + L"\\a\\b\\c\\deep.txt"), "deep file\n");
  EXPECT_EQ(test::ReadFileBytes(out + L"\\root.txt"), "root file\n");
  EXPECT_EQ(test::ReadFileBytes(out + L"\\a\\top.txt").size(), 900u);
  EXPECT_TRUE(test::FolderExists(out + L"\\emptydir"));

  // The stored time becomes the file's creation and last-write time, and
  // the stored attributes (archive, not read-only) are applied.
  const FILETIME stored = callback.times[L"root.txt"];
  ULARGE_INTEGER expected;
  expected.QuadPart = (1600000000ULL + 11644473600ULL) * 10000000ULL;
  EXPECT_EQ(stored.dwLowDateTime, expected.LowPart);
  EXPECT_EQ(stored.dwHighDateTime, expected.HighPart);
  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(GetFileAttributesExW((out + L"\\root.txt").c_str(), GetFileExInfoStandard, &data));
  EXPECT_EQ(CompareFileTime(&data.ftLastWriteTime, &stored), 0);
  EXPECT_EQ(CompareFileTime(&data.ftCreationTime, &stored), 0);
  EXPECT_EQ(data.dwFileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE),
            static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
}

TEST_F(ArchiveExtract, SkipLeavesOutTheItemAndAbortStops) {
  const std::wstring archive = Archive(test::kTree7z);
  {
    CRecordingCallback callback;
    callback.answers[L"a\\top.txt"] = kExtractItemSkip;
    const std::wstring out = folder_ / L"skip";
    EXPECT_EQ(ExtractArchive(archive.c_str(), out.c_str(), &callback), 0);
    std::wstring expected = kTreeCalls;
    const std::wstring done = L"done 5/7 a\\top.txt\n";
    expected.erase(expected.find(done), done.size());
    EXPECT_EQ(callback.Joined(), expected);
    EXPECT_FALSE(test::FileExists(out + L"\\a\\top.txt"));
    EXPECT_TRUE(test::FileExists(out + L"\\root.txt"));
  }
  {
    CRecordingCallback callback;
    callback.answers[L"a\\b\\c\\deep.txt"] = kExtractItemAbort;
    const std::wstring out = folder_ / L"abort";
    EXPECT_EQ(ExtractArchive(archive.c_str(), out.c_str(), &callback), -1);
    EXPECT_EQ(callback.calls.back(), L"end 0");
    EXPECT_EQ(callback.calls[callback.calls.size() - 2], L"item 4/7 a\\b\\c\\deep.txt");
    EXPECT_FALSE(test::FileExists(out + L"\\a\\b\\c\\deep.txt"));
    EXPECT_FALSE(test::FileExists(out + L"\\root.txt"));
  }
}

TEST_F(ArchiveExtract, EmptyArchiveReportsOnlyStartAndEnd) {
  CRecordingCallback callback;
  EXPECT_EQ(ExtractArchive(Archive(test::kEmpty7z).c_str(), (folder_ / L"out").c_str(), &callback), 0);
  EXPECT_EQ(callback.Joined(), L"start\nend 1\n");
  EXPECT_TRUE(test::FolderExists(folder_ / L"out"));
}

TEST_F(ArchiveExtract, FailuresReturnMinusOne) {
  struct Case {
    const char* what;
    int id;
  } cases[] = {
      {"no password for encrypted data", test::kEncrypted7z},
      {"no password for encrypted headers", test::kEncryptedHeaders7z},
      {"a file that is not an archive", test::kSampleBin},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CRecordingCallback callback;
    EXPECT_EQ(ExtractArchive(Archive(c.id).c_str(), (folder_ / L"out").c_str(), &callback), -1);
    EXPECT_EQ(callback.Joined().find(L"done"), std::wstring::npos);
  }
  EXPECT_EQ(ExtractArchive((folder_ / L"missing.7z").c_str(), (folder_ / L"out").c_str(), nullptr), -1);
}

// Damaged packed data: the item the library was writing is neither reported
// as extracted nor left on disk, and the extraction fails instead of leaving
// an incomplete product behind.
TEST_F(ArchiveExtract, DamagedDataFailsTheExtraction) {
  std::string bytes = test::FixtureBytes(test::kTree7z);
  ASSERT_GT(bytes.size(), 48u);
  bytes[40] ^= 0x55;  // inside the packed streams, which follow the 32-byte signature header
  const std::wstring archive = folder_ / L"damaged.7z";
  ASSERT_TRUE(test::WriteFileBytes(archive, bytes));
  // Also when every written file is held open until the install uses it.
  for (bool hold : {false, true}) {
    SCOPED_TRACE(hold ? "files held" : "files closed");
    CRecordingCallback callback;
    std::vector<UniqueFile> held;
    const std::wstring out = folder_ / (hold ? L"out_held" : L"out");
    UniqueFile source(CreateFileW(archive.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(source.valid());
    EXPECT_EQ(ExtractArchiveFrom(source.get(), archive.c_str(), out.c_str(), &callback,
                                 hold ? &held : nullptr),
              -1);
    const std::wstring calls = callback.Joined();
    EXPECT_NE(calls.find(L"item 4/7 a\\b\\c\\deep.txt\n"), std::wstring::npos);
    EXPECT_EQ(calls.find(L"done 4/7"), std::wstring::npos);
    EXPECT_FALSE(test::FileExists(out + L"\\a\\b\\c\\deep.txt"));
    EXPECT_EQ(callback.calls.back(), L"end 0");
  }
}

// A target that is open without delete sharing cannot be replaced.
TEST_F(ArchiveExtract, LockedTargetAbortsTheExtraction) {
  const std::wstring out = folder_ / L"out";
  CreateDirectoryW(out.c_str(), nullptr);
  ASSERT_TRUE(test::WriteFileBytes(out + L"\\root.txt", "locked"));
  UniqueFile lock(CreateFileW((out + L"\\root.txt").c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(lock.valid());
  EXPECT_EQ(ExtractArchive(Archive(test::kTree7z).c_str(), out.c_str(), nullptr), -1);
  lock.reset();
  EXPECT_EQ(test::ReadFileBytes(out + L"\\root.txt"), "locked");
}

// Item paths that lead out of the output folder fail the extraction before
// the installer hears of them, and nothing lands outside the folder.
TEST_F(ArchiveExtract, ItemsLeadingOutsideAreRefused) {
  // Should the refusal ever break, a rooted path lands on the temporary
  // folder's drive (inside the test's own prefix), not on the host's.
  wchar_t previous[MAX_PATH];
  ASSERT_NE(GetCurrentDirectoryW(MAX_PATH, previous), 0u);
  ASSERT_TRUE(SetCurrentDirectoryW(folder_.path().c_str()));
  ScopeExit restore([&] { SetCurrentDirectoryW(previous); });
  wchar_t absolute[MAX_PATH];
  ASSERT_NE(GetFullPathNameW(L"\\payload_evil_absolute.txt", MAX_PATH, absolute, nullptr), 0u);
  struct Case {
    const char* what;
    int id;
    std::wstring outside;
  } cases[] = {
      {"parent folder", test::kClimbParent7z, folder_ / L"payload_evil_parent.txt"},
      {"climbs through a folder", test::kClimbNested7z, folder_ / L"payload_evil_nested.txt"},
      {"absolute path", test::kClimbAbsolute7z, absolute},
      {"drive letter", test::kClimbDrive7z, L"C:\\payload_evil_drive.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CRecordingCallback callback;
    const std::wstring out = folder_ / L"out";
    EXPECT_EQ(ExtractArchive(Archive(c.id).c_str(), out.c_str(), &callback), -1);
    EXPECT_FALSE(test::FileExists(c.outside));
    EXPECT_EQ(callback.Joined().find(L"evil"), std::wstring::npos);
    EXPECT_EQ(callback.calls.back(), L"end 0");
  }
}

TEST(CodecLibrary, LoadOnceFreeOnce) {
  const std::wstring path = test::BinFile(L"7z.dll");
  EXPECT_FALSE(FreeCodecLibrary());
  test::TempFolder folder;
  EXPECT_EQ(ExtractArchive(L"C:\\none.7z", (folder / L"out").c_str(), nullptr), -1);
  EXPECT_FALSE(LoadCodecLibrary((folder / L"missing.dll").c_str()));
  EXPECT_TRUE(LoadCodecLibrary(path.c_str()));
  EXPECT_TRUE(LoadCodecLibrary(L"not even looked at.dll"));
  EXPECT_TRUE(FreeCodecLibrary());
  EXPECT_FALSE(FreeCodecLibrary());
}

}  // namespace
}  // namespace norvale
