// The proof that a file about to be run or loaded is the one this run
// installed, against real files and the real pending-rename list of the
// prefix; and what holding a proved file allows and refuses under Wine.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>

#include "common/unique_handle.h"
#include "common/wstr.h"
#include "install/files/installed_file.h"
#include "install/install_test_util.h"
#include "productlib/held_product_file.h"
#include "productlib/product_resources.h"
#include "productlib/public_dll_helper.h"
#include "productlib/trusted_files.h"
#include "standin_record.h"
#include "support/pending_renames.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"

namespace norvale {
namespace {

using testing_util::Exists;
using testing_util::ReadBytes;
using testing_util::WriteBytes;

// Each row's pair follows an unrelated deletion, so a match has to come from the row itself and
// not from the list's first entry. Targets count both with and without the leading "!", and an
// empty target matches on its source. Matching ignores case, but it covers the whole path. So a
// longer name, a file in the parent folder, or a move away from the path are not pending
// replacements.
TEST(InstalledFileTest, ReplacementPendingMatchesOnlyThePathItself) {
  const std::wstring path = L"C:\\Apps\\Vanta Security\\MenuEx64.dll";
  struct {
    const char* why;
    std::wstring source, target;
    bool pending;
  } rows[] = {
      {"replaced (the form MoveFileEx writes)", L"\\??\\C:\\Apps\\Vanta Security\\Norvale1.tmp",
       L"!\\??\\C:\\Apps\\Vanta Security\\MenuEx64.dll", true},
      {"moved onto it without replacing", L"\\??\\C:\\x.tmp",
       L"\\??\\C:\\Apps\\Vanta Security\\MenuEx64.dll", true},
      {"names differ in case only", L"\\??\\C:\\x.tmp", L"!\\??\\c:\\APPS\\vanta security\\menuex64.DLL",
       true},
      {"deleted at the restart", L"\\??\\C:\\Apps\\Vanta Security\\MenuEx64.dll", L"", true},
      {"moved away from it (not a replacement)", L"\\??\\C:\\Apps\\Vanta Security\\MenuEx64.dll",
       L"\\??\\C:\\elsewhere.dll", false},
      {"a longer name that starts alike", L"\\??\\C:\\x.tmp",
       L"!\\??\\C:\\Apps\\Vanta Security\\MenuEx64.dll.old", false},
      {"another folder", L"\\??\\C:\\x.tmp", L"!\\??\\C:\\Apps\\MenuEx64.dll", false},
  };
  for (const auto& row : rows) {
    PendingRenameList list;
    list.pairs.emplace_back(L"\\??\\C:\\unrelated.tmp", L"");
    list.pairs.emplace_back(row.source, row.target);
    EXPECT_EQ(ReplacementPending(list, path), row.pending) << row.why;
  }
  // An empty list never reports a pending replacement.
  EXPECT_FALSE(ReplacementPending(PendingRenameList(), path));
}

// Every test starts and ends with no pending renames in the prefix. This keeps a delayed
// MoveFileEx entry from one test from changing another test's proof. TearDown also clears the
// payload folder that tests may set.
class InstalledFileProofTest : public ::testing::Test {
 protected:
  void SetUp() override { test::ClearPendingRenames(); }
  void TearDown() override {
    test::ClearPendingRenames();
    SetRunPayloadFolder(L"");
  }
};

// Each row prepares the installed file and its payload copy; the proof
// answers, and only a proved file is held.
TEST_F(InstalledFileProofTest, OnlyThisRunsBytesNotWaitingForTheRestartAreProved) {
  // The rows run in order against the same two files, and each prepare starts from the state the
  // previous row left behind.
  test::TempFolder folder(L"proof");
  const std::wstring installed = folder / L"MenuEx64.dll";
  const std::wstring payload = folder / L"payload.dll";
  const std::string bytes = "MZ this run's library";
  // Each row has a case name for failure messages, a step that changes the installed file or the
  // pending-rename list, and the proof result expected afterwards.
  struct Row {
    const char* why;
    std::function<void()> prepare;
    FileProof proof;
  };
  // The writer is declared outside the rows so the handle opened by the "open for writing
  // elsewhere" row stays open during that row's proof. It is closed only by the next row's reset.
  UniqueFile writer;
  const Row rows[] = {
      {"the same bytes", [&] { WriteBytes(installed, bytes); }, FileProof::kProven},
      {"other bytes of the same size",
       [&] { WriteBytes(installed, "MZ this run's librarz"); }, FileProof::kNotThisRun},
      {"a shorter file", [&] { WriteBytes(installed, "MZ this run"); }, FileProof::kNotThisRun},
      {"missing", [&] { DeleteFileW(installed.c_str()); }, FileProof::kMissing},
      {"open for writing elsewhere",
       [&] {
         WriteBytes(installed, bytes);
         // The handle asks for write access and shares everything. The expected result is
         // kMissing, not kNotThisRun, so a file that someone else holds open for writing is
         // reported like an absent one.
         writer.reset(CreateFileW(installed.c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
       },
       FileProof::kMissing},
      {"the same bytes, but a replacement waits for the restart",
       [&] {
         // Closing the writer first lets this row and the later rows prove the file without that
         // open handle in the way.
         writer.reset();
         WriteBytes(installed, bytes);
         const std::wstring staged = folder / L"Norvale2.tmp";
         WriteBytes(staged, bytes);
         // A delayed replace-existing move records a pending pair whose target is the installed
         // path. The bytes still match the payload, yet the proof must answer kAwaitsReplacement.
         ASSERT_TRUE(MoveFileExW(staged.c_str(), installed.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_DELAY_UNTIL_REBOOT));
       },
       FileProof::kAwaitsReplacement},
      {"the same bytes, but deleted at the restart",
       [&] {
         // The previous row's entry is cleared so that only the delete-at-restart pair, which has
         // a null target, remains. This shows the deletion form is refused on its own.
         test::ClearPendingRenames();
         ASSERT_TRUE(MoveFileExW(installed.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
       },
       FileProof::kAwaitsReplacement},
  };
  // The payload copy is written once, before the loop, and every row is compared against these
  // bytes.
  ASSERT_TRUE(WriteBytes(payload, bytes));
  for (const Row& row : rows) {
    row.prepare();
    // A fresh holder is used for each row. held() must be true exactly when the result is kProven,
    // so a refused file is never left held.
    CHeldInstalledFile held;
    EXPECT_EQ(held.ProveThisRun(installed, payload), row.proof) << row.why;
    EXPECT_EQ(held.held(), row.proof == FileProof::kProven) << row.why;
  }
  test::ClearPendingRenames();
  CHeldInstalledFile held;
  // The installed file still exists here, because the delayed deletion has not run. Only its
  // reference copy is absent, and that gives kNotThisRun rather than kMissing.
  EXPECT_EQ(held.ProveThisRun(installed, folder / L"no payload copy"), FileProof::kNotThisRun);

  // Through the run's payload folder: the same relative path on both sides.
  SetRunPayloadFolder(folder / L"payload");
  // ProveInstalledFile looks up the same relative name under both the product folder and the run's
  // payload folder. Here, payload\MenuEx64.dll is the reference.
  CreateDirectoryW((folder / L"payload").c_str(), nullptr);
  ASSERT_TRUE(WriteBytes(folder / L"payload\\MenuEx64.dll", bytes));
  EXPECT_EQ(ProveInstalledFile(folder.path(), L"MenuEx64.dll", held), FileProof::kProven);
  // The previous proof left this holder holding the file, so it is released before the holder is
  // reused.
  held.Release();
  // Only the payload copy changes here. The same installed bytes then prove as kNotThisRun.
  ASSERT_TRUE(WriteBytes(folder / L"payload\\MenuEx64.dll", "MZ an older library"));
  EXPECT_EQ(ProveInstalledFile(folder.path(), L"MenuEx64.dll", held), FileProof::kNotThisRun);
}

// What the hold is for: while it lasts nobody can write, rename or delete the
// file, yet Windows (here Wine) still loads it as a library and starts it as
// a program from the same path.
TEST_F(InstalledFileProofTest, AHeldFileCannotBeSwappedButLoadsAndStarts) {
  // Each built file is copied under a new name and proved against its build copy before the swap
  // attempts.
  test::TempFolder folder(L"held");
  struct {
    const wchar_t* built;
    const wchar_t* name;
  } files[] = {{L"install_test_module.dll", L"module.dll"}, {L"record_args.exe", L"program.exe"}};
  for (const auto& file : files) {
    const std::wstring path = folder / file.name;
    ASSERT_TRUE(CopyFileW(test::BinFile(file.built).c_str(), path.c_str(), FALSE));
    CHeldInstalledFile held;
    ASSERT_EQ(held.ProveThisRun(path, test::BinFile(file.built)), FileProof::kProven);

    // Even a request that shares everything is refused, so the hold denies write sharing to
    // others.
    UniqueFile writer(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE |
                                  FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(writer.valid()) << "written while held";
    EXPECT_FALSE(MoveFileW(path.c_str(), (folder / L"aside").c_str())) << "renamed while held";
    EXPECT_FALSE(DeleteFileW(path.c_str())) << "deleted while held";
    // A copy over the path with overwrite allowed must fail as well.
    EXPECT_FALSE(CopyFileW(test::BinFile(L"planted_library.dll").c_str(), path.c_str(), FALSE))
        << "overwritten while held";

    if (file.name == std::wstring(L"module.dll")) {
      // Loading by full path has to succeed while the hold lasts, so the hold still permits read
      // and execute access.
      UniqueModule module(LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
      EXPECT_TRUE(module.valid()) << "loaded while held: " << GetLastError();
    } else {
      // The test later looks for a file named after the path plus ".args" as its sign that the
      // started program ran.
      std::wstring command = L"\"" + path + L"\" /held";
      STARTUPINFOW startup = {};
      startup.cb = sizeof(startup);
      PROCESS_INFORMATION process = {};
      ASSERT_TRUE(CreateProcessW(path.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                 nullptr, &startup, &process))
          << "started while held: " << GetLastError();
      // Wrapping both handles closes them when the loop body ends.
      UniqueHandle running(process.hProcess), thread(process.hThread);
      // The wait is bounded at 20 seconds so a hung child fails the test instead of blocking it.
      EXPECT_EQ(WaitForSingleObject(running.get(), 20000), WAIT_OBJECT_0);
      EXPECT_NE(ReadBytes(path + L".args"), "<missing>") << "the started program ran";
    }
  }
}

// The product's libraries that the run loads from the product folder by path
// (the language library, the base and util libraries) go through the proof:
// the real, vouched-for stand-ins are refused while their replacement waits
// for the restart, and, once this run's copy is done, when their bytes are
// not this run's payload copy.
TEST_F(InstalledFileProofTest, ProductLibrariesLoadOnlyWhenProved) {
  // Being static, the base library loads at most once per test process, even when the test is
  // repeated.
  static const bool base_loaded = BaseLibrary().Load(test::BinFile(L"Devavirozir.dll"));
  ASSERT_TRUE(base_loaded);
  // From here on, product files load only through the installed-file proof.
  UseInstalledFileProofForProductFiles();
  test::TempFolder product(L"product_libs");
  test::TempFolder payload(L"product_payload");
  SetProductFolder(product.path());
  const std::wstring i18n = product / L"i18n.dll";
  const std::wstring util = product / L"Norvaleutil.dll";
  ASSERT_TRUE(CopyFileW(test::BinFile(L"i18n.dll").c_str(), i18n.c_str(), FALSE));
  ASSERT_TRUE(CopyFileW(test::BinFile(L"Norvaleutil.dll").c_str(), util.c_str(), FALSE));
  // The staged file is a copy of the target itself. The bytes therefore still match, and only the
  // pending entry can cause a refusal.
  auto replace_at_restart = [&](const std::wstring& target) {
    const std::wstring staged = target + L".Norvale1.tmp";
    ASSERT_TRUE(CopyFileW(target.c_str(), staged.c_str(), FALSE));
    ASSERT_TRUE(MoveFileExW(staged.c_str(), target.c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_DELAY_UNTIL_REBOOT));
  };
  struct Row {
    const char* why;
    std::function<void()> prepare;
    bool loads;
  };
  // The rows are cumulative. The second leaves i18n.dll pending, the third clears that and puts
  // the util library's bytes under i18n's name in the payload folder, and the fourth copies the
  // real bytes there.
  const Row rows[] = {
      {"vouched for, nothing pending", [] {}, true},
      {"its replacement waits for the restart", [&] { replace_at_restart(i18n); }, false},
      {"this run's copy is other bytes",
       [&] {
         test::ClearPendingRenames();
         SetRunPayloadFolder(payload.path());
         ASSERT_TRUE(CopyFileW(test::BinFile(L"Norvaleutil.dll").c_str(),
                               (payload / L"i18n.dll").c_str(), FALSE));
       },
       false},
      {"this run's bytes",
       [&] {
         ASSERT_TRUE(CopyFileW(i18n.c_str(), (payload / L"i18n.dll").c_str(), FALSE));
       },
       true},
  };
  for (const Row& row : rows) {
    row.prepare();
    standin::ClearCalls();
    // The count is taken before each load. Exactly the row whose name mentions the restart must
    // raise it by one.
    const unsigned awaited = FilesAwaitingRestart();
    wchar_t language_folder[kLanguageFolderChars] = {};
    UniqueModule library = LoadI18nLibrary(i18n, language_folder);
    EXPECT_EQ(library.valid(), row.loads) << row.why;
    // A CreateI18N call is recorded only for a library that loaded, so a refused library's code
    // never ran.
    EXPECT_EQ(standin::ReadCallsOf(L"i18n.dll", L"CreateI18N").empty(), !row.loads) << row.why;
    EXPECT_EQ(FilesAwaitingRestart() - awaited,
              std::string(row.why).find("restart") != std::string::npos ? 1u : 0u)
        << row.why;
  }

  // The util library (loaded once per process) and the loader behind it.
  SetRunPayloadFolder(L"");
  // With no payload folder set, only the pending replacement can refuse the util library.
  replace_at_restart(util);
  standin::ClearCalls();
  EXPECT_EQ(UniqueModule(LoadProductLibrary(util)).valid(), false);
  // The once-per-process loader refuses too, and InitLibs is never reached.
  EXPECT_FALSE(EnsureUtilLibrary());
  EXPECT_TRUE(standin::ReadCallsOf(L"Norvaleutil.dll", L"InitLibs").empty());
  test::ClearPendingRenames();
  // The same file loads once nothing is pending, so the earlier refusal came from the entry alone.
  EXPECT_TRUE(UniqueModule(LoadProductLibrary(util)).valid()) << "nothing pending: loaded";
  // The product folder is reset so later tests do not inherit it.
  SetProductFolder(L"");
}

}  // namespace
}  // namespace norvale
