// Files written and then used by the installer: their bytes are checked, and
// while they are held no one else can swap, delete or rewrite them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/unique_handle.h"
#include "payload/archive_extract.h"
#include "payload/held_file.h"
#include "payload/payload_test_util.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"

namespace norvale {
namespace {

// Every case starts from a target that already holds other bytes. A refused resource must leave no
// file at all, not the old contents and not the new ones. An accepted one, whether the container
// or the plain bytes, must come out equal to the plain sample fixture, so the container's checked
// payload is those same bytes.
TEST(WriteHeldResource, WritesCheckedBytesOrNothing) {
  const struct {
    const char* what;
    int id;
    bool ok;
  } cases[] = {
      {"container", test::kSampleAmzl, true},
      {"plain bytes", test::kSampleBin, true},
      {"version 2 carries the magic", test::kVersion2Amzl, false},
      {"wrong digest", test::kDigestBadAmzl, false},
      {"magic but shorter than a header", test::kMagicShort, false},
  };
  test::TempFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::wstring target = folder / L"target.bin";
    // This is rewritten on every pass because a refused case deletes the target, and the next case
    // needs an existing file to show what happens to it.
    ASSERT_TRUE(test::WriteFileBytes(target, "previous contents"));
    UniqueFile held = WriteHeldResource(L"FILE", c.id, target.c_str());
    EXPECT_EQ(held.valid(), c.ok);
    if (!c.ok) {
      EXPECT_FALSE(test::FileExists(target));
      continue;
    }
    EXPECT_TRUE(test::ReadFileBytes(target) == test::FixtureBytes(test::kSampleBin));
  }
  // Unlike a container that fails its checks, a resource id that cannot be found must fail before
  // anything is opened, so the file beside it keeps its bytes.
  const std::wstring kept = folder / L"kept.bin";
  ASSERT_TRUE(test::WriteFileBytes(kept, "keep me"));
  EXPECT_FALSE(WriteHeldResource(L"FILE", 999, kept.c_str()).valid());
  EXPECT_EQ(test::ReadFileBytes(kept), "keep me") << "a missing resource touches nothing";
}

// Every way another program could put its own file in place of one the
// installer holds.
struct Attempt {
  const char* what;
  bool (*run)(const std::wstring& path, const std::wstring& bait);
};
const Attempt kAttempts[] = {
    {"replace it", [](const std::wstring& path, const std::wstring& bait) {
       // Replacing the target means removing the file that is there now, so this can only work if
       // the holder's handle lets the file be deleted.
       return MoveFileExW(bait.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
     }},
    {"rename it away", [](const std::wstring& path, const std::wstring& bait) {
       return MoveFileExW(path.c_str(), (bait + L".moved").c_str(), 0) != FALSE;
     }},
    {"delete it", [](const std::wstring& path, const std::wstring&) {
       return DeleteFileW(path.c_str()) != FALSE;
     }},
    {"open it for writing", [](const std::wstring& path, const std::wstring&) {
       // This attempt offers every share mode itself, so only the holder's own sharing can make it
       // fail. If it does open, the UniqueFile closes the handle again at once.
       UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, 0, nullptr));
       return file.valid();
     }},
};

// Each way of producing a held file is checked with the same steps. Every attempt must fail while
// the handle lives, the bytes read back must be unchanged, and once the handle is reset a plain
// replacement must succeed.
TEST(HeldFiles, NoOneCanSwapDeleteOrRewriteThemUntilReleased) {
  test::TempFolder folder;
  const std::wstring bait = folder / L"bait.bin";
  const struct {
    const char* what;
    std::wstring path;
    UniqueFile (*write)(const wchar_t* path);
  } files[] = {
      {"checked library", folder / L"7z.dll",
       [](const wchar_t* path) { return WriteHeldResource(L"FILE", test::kCodecAmzl, path); }},
      {"archive read through its writer", folder / L"temp.7z",
       [](const wchar_t* path) { return WriteResourceForReading(L"FILE", test::kTree7z, path); }},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.what);
    // The read must succeed while the file is held, so the holder shares reading. These bytes are
    // the reference for the final comparison.
    UniqueFile held = f.write(f.path.c_str());
    ASSERT_TRUE(held.valid());
    const std::string written = test::ReadFileBytes(f.path);
    for (const Attempt& attempt : kAttempts) {
      // The bait is rewritten before each attempt so that every attempt starts from the same two
      // files, even after one that moved or consumed it.
      ASSERT_TRUE(test::WriteFileBytes(bait, "someone else's"));
      EXPECT_FALSE(attempt.run(f.path, bait)) << attempt.what;
    }
    EXPECT_TRUE(test::ReadFileBytes(f.path) == written);
    held.reset();
    // This replacement succeeds and moves the bait onto the path. The next file in the loop uses a
    // different name, so it is not disturbed.
    EXPECT_TRUE(kAttempts[0].run(f.path, bait)) << "released, the file is anyone's again";
  }
}

// Holding the file must still let the loader map it. Resolving the "CreateObject" export shows the
// module really loaded, not just that the file could be opened.
TEST(HeldFiles, TheCheckedLibraryLoadsWhileHeld) {
  test::TempFolder folder;
  const std::wstring library = folder / L"7z.dll";
  UniqueFile held = WriteHeldResource(L"FILE", test::kCodecAmzl, library.c_str());
  ASSERT_TRUE(held.valid());
  UniqueModule loaded(LoadLibraryW(library.c_str()));
  ASSERT_TRUE(loaded.valid());
  EXPECT_NE(GetProcAddress(loaded.get(), "CreateObject"), nullptr);
}

// The hand-over from the writer to the held reader refuses a file that
// someone opened for writing in between, or whose size changed.
TEST(HoldWrittenFile, AWriterInBetweenOrAnotherSizeGivesNothing) {
  test::TempFolder folder;
  const std::wstring path = folder / L"item.bin";
  // This creates or truncates the path with the given share mode, writes the text and returns the
  // writer still open. The WriteFile result is not checked here, since a short write would show up
  // as a size mismatch.
  auto write = [&](const char* text, DWORD share = FILE_SHARE_READ) {
    UniqueFile writer(CreateFileW(path.c_str(), GENERIC_WRITE, share, nullptr,
                                  CREATE_ALWAYS, 0, nullptr));
    DWORD n = 0;
    WriteFile(writer.get(), text, static_cast<DWORD>(strlen(text)), &n, nullptr);
    return writer;
  };
  UniqueFile writer = write("abc");
  // The expected size 3 is strlen("abc"). On success HoldWrittenFile takes the writer from the
  // caller, as the next line checks, and returns a separate held handle.
  EXPECT_TRUE(HoldWrittenFile(&writer, path.c_str(), 3).valid());
  EXPECT_FALSE(writer.valid()) << "the writer is closed";

  writer = write("abc");
  // Three bytes were written but four are expected, so the hand-over is refused.
  EXPECT_FALSE(HoldWrittenFile(&writer, path.c_str(), 4).valid());

  // A writer that lets others write too lets an intruder in.
  writer = write("abc", FILE_SHARE_READ | FILE_SHARE_WRITE);
  // The intruder can open the file only because both handles share writing. Its presence alone,
  // with the size still right, must make the hand-over fail.
  UniqueFile intruder(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(intruder.valid());
  EXPECT_FALSE(HoldWrittenFile(&writer, path.c_str(), 3).valid());
}

// Extracting through the archive's own writing handle, every file written
// stays held until the caller lets it go.
TEST(ExtractArchiveFrom, ExtractedFilesStayHeldUntilReleased) {
  ASSERT_TRUE(LoadCodecLibrary(test::BinFile(L"7z.dll").c_str()));
  test::TempFolder folder;
  const std::wstring archive = folder / L"temp.7z";
  // The returned handle stays open. The archive is then passed to the extraction both as this
  // handle and as its path.
  UniqueFile archive_file = WriteResourceForReading(L"FILE", test::kTree7z, archive.c_str());
  ASSERT_TRUE(archive_file.valid());
  std::vector<UniqueFile> held;
  const std::wstring output = folder / L"temp_files";
  // No callback is given. `held` collects one handle for each file written, and the thread count
  // is left to its default.
  ASSERT_EQ(ExtractArchiveFrom(archive_file.get(), archive.c_str(), output.c_str(), nullptr, &held),
            0);
  EXPECT_EQ(held.size(), 3u) << "one for each file of the archive";
  const std::wstring bait = folder / L"bait.bin";
  // Every file below the output folder refuses to be replaced.
  std::vector<std::wstring> files;
  // The folders are walked depth first with an explicit stack: directories found are pushed to be
  // searched, and everything else is collected as a file.
  std::vector<std::wstring> folders = {output};
  while (!folders.empty()) {
    const std::wstring current = folders.back();
    folders.pop_back();
    WIN32_FIND_DATAW found;
    UniqueFind find(FindFirstFileW((current + L"\\*").c_str(), &found));
    while (find) {
      const std::wstring name = found.cFileName;
      if (name != L"." && name != L"..")
        ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? folders : files)
            .push_back(current + L"\\" + name);
      // The search ends when FindNextFileW reports no more entries. The "." and ".." entries that
      // every listing returns are skipped above.
      if (!FindNextFileW(find.get(), &found)) break;
    }
  }
  size_t refused = 0;
  for (const std::wstring& path : files) {
    ASSERT_TRUE(test::WriteFileBytes(bait, "someone else's"));
    // The bool adds 0 or 1, so `refused` counts the files whose replacement failed.
    refused += !kAttempts[0].run(path, bait);
  }
  // Equal counts on disk, in `held` and among the refusals mean that no extracted file was left
  // unheld and no held handle covers a file outside the output folder.
  EXPECT_EQ(files.size(), held.size());
  EXPECT_EQ(refused, held.size());
  // The held handles are closed before the codec library is freed.
  held.clear();
  FreeCodecLibrary();
}

}  // namespace
}  // namespace norvale
