// The copy of one product file: plain copies, targets in use that are moved
// aside or replaced at restart, the files never moved aside, the two flags
// and the entries left in PendingFileRenameOperations.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/wstr.h"
#include "install/files/install_file.h"
#include "install/install_test_util.h"
#include "support/pending_renames.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"

namespace norvale {
namespace {

using testing_util::Exists;
using test::RecordedRenames;
using testing_util::ReadBytes;
using testing_util::WriteBytes;

// Files in `folder` other than `except`.
std::vector<std::wstring> OtherFiles(const std::wstring& folder, const std::wstring& except) {
  // Lists full paths of every entry, folders included, apart from the dot entries and `except`,
  // which is matched in any letter case.
  std::vector<std::wstring> files;
  WIN32_FIND_DATAW data;
  UniqueFind find(FindFirstFileW((folder + L"\\*").c_str(), &data));
  // A folder that cannot be listed gives an empty list.
  if (!find) return files;
  do {
    std::wstring name = data.cFileName;
    if (name == L"." || name == L".." || EqualsNoCase(name, except)) continue;
    files.push_back(folder + L"\\" + name);
  } while (FindNextFileW(find.get(), &data));
  return files;
}

// Looks for a recorded rename whose source and target both match, ignoring letter case.
bool HasPending(const std::wstring& source, const std::wstring& target) {
  for (const auto& pair : RecordedRenames())
    if (EqualsNoCase(pair.first, source) && EqualsNoCase(pair.second, target)) return true;
  return false;
}

// The tests compare this count before and after a copy, because earlier tests may already have
// recorded renames.
size_t PendingCount() { return RecordedRenames().size(); }

// Null pointers and a missing source must fail without creating the target or asking for a
// restart.
TEST(InstallFile, BadArgumentsAndMissingSource) {
  test::TempFolder scratch(L"args");
  ASSERT_TRUE(WriteBytes(scratch / L"src.bin", "new"));
  RebootFlags flags;
  EXPECT_FALSE(InstallFile(nullptr, (scratch / L"t.bin").c_str(), flags));
  EXPECT_FALSE(InstallFile((scratch / L"src.bin").c_str(), nullptr, flags));
  EXPECT_FALSE(InstallFile((scratch / L"missing.bin").c_str(), (scratch / L"t.bin").c_str(), flags));
  EXPECT_FALSE(Exists(scratch / L"t.bin"));
  EXPECT_FALSE(flags.need_reboot);
}

TEST(InstallFile, PlainCopies) {
  test::TempFolder scratch(L"plain");
  const std::wstring source = scratch / L"src.bin";
  ASSERT_TRUE(WriteBytes(source, "new content"));
  // Both copies here must leave the recorded renames as they were.
  const size_t pending_before = PendingCount();
  RebootFlags flags;
  // Into a folder that does not exist yet.
  const std::wstring nested = scratch / L"Vanta\\deepscan\\engine.dll";
  // The missing folders on the way to the target are created by the copy.
  EXPECT_TRUE(InstallFile(source.c_str(), nested.c_str(), flags));
  EXPECT_EQ(ReadBytes(nested), "new content");
  // Over an existing file nobody holds.
  const std::wstring existing = scratch / L"old.dll";
  ASSERT_TRUE(WriteBytes(existing, "old"));
  EXPECT_TRUE(InstallFile(source.c_str(), existing.c_str(), flags));
  EXPECT_EQ(ReadBytes(existing), "new content");
  // Only src.bin, old.dll and the Vanta folder remain, so replacing a file nobody holds leaves no
  // old copy beside it.
  EXPECT_EQ(OtherFiles(scratch.path(), L"").size(), 3u);  // src.bin, old.dll, Vanta
  EXPECT_FALSE(flags.need_reboot);
  EXPECT_FALSE(flags.main_program_pending);
  EXPECT_EQ(PendingCount(), pending_before);
}

// The two ways a test makes the target busy.
enum class Hold {
  kReadOnly,           // cannot be deleted, can be renamed
  kOpenNoShareDelete,  // can be neither deleted nor renamed
};

enum class Outcome {
  kMovedAside,      // new content in place, old copy deleted at restart
  kReplacedLater,   // new content staged, put in place at restart
  kNothingPending,  // content already equal: nothing scheduled
};

// The rows show that the main program, matched in any letter case, raises main_program_pending;
// that safemon.dll and the disk guard are staged for restart even when a rename would work,
// without raising need_reboot; and that a held file whose content already matches still asks for a
// restart.
TEST(InstallFile, TargetsInUse) {
  struct Case {
    const char* why;
    const wchar_t* name;
    Hold hold;
    bool equal;
    Outcome outcome;
    bool need_reboot;
    bool main_program_pending;
  } cases[] = {
      {"read-only file is moved aside", L"app.dll", Hold::kReadOnly, false, Outcome::kMovedAside, false, false},
      {"open file is replaced at restart", L"app.dll", Hold::kOpenNoShareDelete, false, Outcome::kReplacedLater,
       true, false},
      {"open file already equal still asks for a restart", L"app.dll", Hold::kOpenNoShareDelete, true,
       Outcome::kNothingPending, true, false},
      {"main program", L"VIRiziRozo.exe", Hold::kOpenNoShareDelete, false, Outcome::kReplacedLater, true, true},
      {"main program already equal", L"virizirozo.EXE", Hold::kOpenNoShareDelete, true, Outcome::kNothingPending,
       true, true},
      {"safemon.dll is never moved aside", L"SafeMon.dll", Hold::kReadOnly, false, Outcome::kReplacedLater, false,
       false},
      {"safemon.dll in use", L"safemon.dll", Hold::kOpenNoShareDelete, false, Outcome::kReplacedLater, false, false},
      {"safemon.dll equal", L"SAFEMON.DLL", Hold::kOpenNoShareDelete, true, Outcome::kNothingPending, false, false},
      {"disk guard", L"Norvaleudiskguard64.dll", Hold::kReadOnly, false, Outcome::kReplacedLater, false, false},
  };
  for (const auto& c : cases) {
    // Each row gets a fresh folder, so files from one row never count as the others of the next.
    test::TempFolder scratch(L"inuse");
    const std::wstring source = scratch / L"src.bin";
    const std::wstring folder = scratch / L"Vanta";
    const std::wstring target = folder + L"\\" + c.name;
    // For the equal rows the target already holds exactly the source's bytes.
    const std::string old_content = c.equal ? "new content" : "old content";
    ASSERT_TRUE(WriteBytes(source, "new content"));
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(WriteBytes(target, old_content));
    UniqueFile held;
    if (c.hold == Hold::kReadOnly) {
      ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
    } else {
      // Sharing read and write but not delete blocks both rename and delete until the handle
      // closes.
      held.reset(CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr));
      ASSERT_TRUE(held.valid());
    }
    const size_t pending_before = PendingCount();

    RebootFlags flags;
    EXPECT_TRUE(InstallFile(source.c_str(), target.c_str(), flags)) << c.why;
    EXPECT_EQ(flags.need_reboot, c.need_reboot) << c.why;
    EXPECT_EQ(flags.main_program_pending, c.main_program_pending) << c.why;

    // Besides the target, the folder holds at most the moved-aside old copy or the staged new one.
    std::vector<std::wstring> others = OtherFiles(folder, c.name);
    switch (c.outcome) {
      case Outcome::kMovedAside:
        EXPECT_EQ(ReadBytes(target), "new content") << c.why;
        ASSERT_EQ(others.size(), 1u) << c.why;
        EXPECT_EQ(ReadBytes(others[0]), old_content) << c.why;
        EXPECT_TRUE(HasPending(L"\\??\\" + others[0], L"")) << c.why;
        EXPECT_EQ(PendingCount(), pending_before + 1) << c.why;
        break;
      case Outcome::kReplacedLater:
        EXPECT_EQ(ReadBytes(target), old_content) << c.why;
        ASSERT_EQ(others.size(), 1u) << c.why;
        EXPECT_EQ(ReadBytes(others[0]), "new content") << c.why;
        // The ! before the target marks a move that replaces an existing file at restart.
        EXPECT_TRUE(HasPending(L"\\??\\" + others[0], L"!\\??\\" + target)) << c.why;
        EXPECT_EQ(PendingCount(), pending_before + 1) << c.why;
        break;
      case Outcome::kNothingPending:
        EXPECT_EQ(ReadBytes(target), old_content) << c.why;
        EXPECT_TRUE(others.empty()) << c.why;
        EXPECT_EQ(PendingCount(), pending_before) << c.why;
        break;
    }
    // The handle is closed and read-only cleared so nothing left in the folder stays locked or
    // read-only when the row ends.
    held.reset();
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    for (const auto& other : others) SetFileAttributesW(other.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

// A library in use is mapped as an image: it cannot be deleted but it can be
// renamed, unless it is one of the files never moved aside.
TEST(InstallFile, LoadedLibrary) {
  // A real library is needed, because only a loaded image gives the can-rename, cannot-delete
  // state.
  const std::string module = ReadBytes(test::BinFile(L"install_test_module.dll"));
  // ReadBytes yields "<missing>" when the file cannot be read, so this stops the test if the
  // module is not found.
  ASSERT_NE(module, "<missing>");
  struct Case {
    const wchar_t* name;
    bool moved_aside;
  } cases[] = {{L"engine.dll", true}, {L"safemon.dll", false}};
  for (const auto& c : cases) {
    test::TempFolder scratch(L"loaded");
    const std::wstring source = scratch / L"src.bin";
    const std::wstring target = scratch / c.name;
    ASSERT_TRUE(WriteBytes(source, "new content"));
    ASSERT_TRUE(WriteBytes(target, module));
    UniqueModule loaded(LoadLibraryW(target.c_str()));
    ASSERT_TRUE(loaded.valid());
    const size_t pending_before = PendingCount();

    RebootFlags flags;
    EXPECT_TRUE(InstallFile(source.c_str(), target.c_str(), flags));
    // Neither a moved-aside library nor a staged safemon.dll asks for a restart here.
    EXPECT_FALSE(flags.need_reboot);
    std::vector<std::wstring> others = OtherFiles(scratch.path(), c.name);
    // The source sits in the same folder, so it is dropped to leave only the moved or staged copy.
    others.erase(std::remove(others.begin(), others.end(), source), others.end());
    ASSERT_EQ(others.size(), 1u) << WideToUtf8(c.name);
    if (c.moved_aside) {
      EXPECT_EQ(ReadBytes(target), "new content");
      EXPECT_EQ(ReadBytes(others[0]), module);
      EXPECT_TRUE(HasPending(L"\\??\\" + others[0], L""));
    } else {
      EXPECT_EQ(ReadBytes(target), module);
      EXPECT_EQ(ReadBytes(others[0]), "new content");
      EXPECT_TRUE(HasPending(L"\\??\\" + others[0], L"!\\??\\" + target));
    }
    EXPECT_EQ(PendingCount(), pending_before + 1);
  }
}

// A copy that raises both flags raises them in the caller's flags only: the
// process's own flags belong to the install that runs.
TEST(InstallFile, CallerFlagsLeaveProcessFlagsAlone) {
  // The process flags are cleared first, so any change the copy made to them would show below.
  ProcessRebootFlags().need_reboot = false;
  ProcessRebootFlags().main_program_pending = false;
  test::TempFolder scratch(L"flags");
  const std::wstring source = scratch / L"src.bin";
  // The main program's name, held open, is the case that raises both flags.
  const std::wstring target = scratch / L"VIRiziRozo.exe";
  ASSERT_TRUE(WriteBytes(source, "new content"));
  ASSERT_TRUE(WriteBytes(target, "old content"));
  UniqueFile held(CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held.valid());

  RebootFlags flags;
  EXPECT_TRUE(InstallFile(source.c_str(), target.c_str(), flags));
  EXPECT_TRUE(flags.need_reboot);
  EXPECT_TRUE(flags.main_program_pending);
  EXPECT_FALSE(ProcessRebootFlags().need_reboot);
  EXPECT_FALSE(ProcessRebootFlags().main_program_pending);
}

}  // namespace
}  // namespace norvale
