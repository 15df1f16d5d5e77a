// Real silent installs of Installer.exe into install folders a standard user
// prepared: a link at the folder, a link at a parent, a link planted inside
// an installed product before its update. Under Wine a Unix symbolic link in
// the prefix's drive stands in for a junction, which any user can make. Each
// row ends with its code, and nothing in the victim folders the links point
// at is written or deleted. The default folder under Program Files installs
// as it always did.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "common/folders.h"
#include "common/result_codes.h"
#include "common/unique_handle.h"
#include "common/wstr.h"
#include "install/procedure/hostile_run.h"
#include "install/procedure/test_support.h"
#include "support/run_program.h"
#include "support/test_paths.h"
#include "support/file_tree.h"
#include "support/unix_link.h"

namespace norvale {
namespace {

// A folder outside the product, with one file, that no row may change: its
// files' bytes and times, and what it holds, are compared after the run.
class Victim {
 public:
  explicit Victim(const std::wstring& folder) : victim_(folder), before_(test::TreeOf(folder)) {}
  const std::wstring& folder() const { return victim_.folder(); }
  bool Untouched() const {
    return victim_.Intact() && test::TreeDifferences(before_, test::TreeOf(folder())).empty();
  }

 private:
  test::Victim victim_;
  test::FileTree before_;
};

// A silent run that keeps the product recorded by the run before: an update.
std::optional<DWORD> Update(const std::wstring& parent) {
  test::RunOptions options;
  options.limit_ms = test::kRowBoundMs;
  return test::TimedRun(test::BinFile(L"Installer.exe"),
                        L"/s:\"" + parent + L"\" /log:\"" + parent + L".log\"", options)
      .code;
}

// One row: the links it plants (link, target) under folders it makes, the
// install it runs and the code it must end with.
struct Row {
  const char* what;
  std::wstring parent;                  // given with /s:
  std::vector<std::wstring> folders;    // made before the links
  std::vector<std::pair<std::wstring, std::wstring>> links;
  DWORD expected;
};

TEST(PlantedInstallFolder, LinksAreRefusedAndNeverFollowed) {
  const Row rows[] = {
      {"a link at the install folder", L"C:\\PlantA",
       {L"C:\\PlantA"},
       {{L"C:\\PlantA\\Vanta Security", L"C:\\VictimA"}},
       kResultUnsafeInstallFolder},
      {"a link at a parent of the install folder", L"C:\\PlantB\\Apps",
       {L"C:\\PlantB"},
       {{L"C:\\PlantB\\Apps", L"C:\\VictimB"}},
       kResultUnsafeInstallFolder},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    for (const std::wstring& folder : row.folders) CreateDirectoryW(folder.c_str(), nullptr);
    std::vector<Victim> victims;
    for (const auto& [link, target] : row.links) {
      victims.emplace_back(target);
      ASSERT_TRUE(test::MakeUnixLink(link, target));
    }
    const std::wstring log = row.parent + L".log";
    test::Outcome run =
        test::RunSilent(L"/s:\"" + row.parent + L"\" /log:\"" + log + L"\"");
    for (const auto& link : row.links) test::RemoveUnixLink(link.first);
    EXPECT_EQ(run.code, std::optional<DWORD>(row.expected));
    // The log names the link that was refused.
    std::string text;
    EXPECT_TRUE(test::ReadWholeFile(log, &text));
    EXPECT_NE(text.find(WideToUtf8(row.links.front().first) + " on the path of"),
              std::string::npos)
        << text;
    for (const Victim& victim : victims) EXPECT_TRUE(victim.Untouched()) << WideToUtf8(victim.folder());
  }
}

// An installed product whose i18n folder a user replaced by a link before
// the update: the update neither writes through it nor removes it.
TEST(PlantedInstallFolder, ALinkInsideRefusesTheUpdate) {
  const std::wstring install = L"C:\\PlantC\\Vanta Security";
  ASSERT_EQ(test::RunSilent(L"/s:\"C:\\PlantC\\\"").code, std::optional<DWORD>(kResultOk));
  ASSERT_TRUE(test::FolderExists(install + L"\\i18n"));
  ASSERT_TRUE(test::RecordInstalledProduct(install));
  ASSERT_TRUE(MoveFileW((install + L"\\i18n").c_str(), L"C:\\PlantC\\i18n.kept"));
  Victim victim(L"C:\\VictimC");
  ASSERT_TRUE(test::MakeUnixLink(install + L"\\i18n", victim.folder()));
  EXPECT_EQ(Update(L"C:\\PlantC"), std::optional<DWORD>(kResultUnsafeInstallFolder));
  std::string text;
  ASSERT_TRUE(test::ReadWholeFile(L"C:\\PlantC.log", &text));
  EXPECT_NE(text.find(WideToUtf8(install + L"\\i18n") + " inside the install folder is a link"),
            std::string::npos)
      << text;
  DWORD attributes = GetFileAttributesW((install + L"\\i18n").c_str());
  EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
      << "the link is left for an administrator to remove";
  test::RemoveUnixLink(install + L"\\i18n");
  EXPECT_TRUE(victim.Untouched());
}

// Nothing changes for the default folder, which only administrators can write.
TEST(PlantedInstallFolder, TheDefaultFolderInstallsAsBefore) {
  const std::wstring install = DefaultInstallFolder();
  ASSERT_FALSE(install.empty());
  EXPECT_EQ(test::RunSilent(L"/s").code, std::optional<DWORD>(kResultOk));
  EXPECT_TRUE(test::FileExists(install + L"\\VIRiziRozo.exe"));
  EXPECT_TRUE(test::FileExists(install + L"\\i18n\\i18n.ini"));
  // An update of it goes through as well: the tree is protected again, nothing refused.
  EXPECT_EQ(Update(FolderOf(install)), std::optional<DWORD>(kResultOk));
}

}  // namespace
}  // namespace norvale
