// The install folder's guard: the decision on gathered facts as a table, and
// the facts, the protection and the hold on real folders and real links of
// the prefix's drive.
#include <gtest/gtest.h>

#include <windows.h>

#include "common/os_facts.h"
#include "common/result_codes.h"
#include "common/unique_handle.h"
#include "common/wstr.h"
#include "install/files/folder_access.h"
#include "install/files/install_folder_guard.h"
#include "install/install_test_util.h"
#include "support/file_tree.h"
#include "support/unix_link.h"

namespace norvale {
namespace {

using testing_util::WriteBytes;

std::string Narrow(const std::wstring& s) { return WideToUtf8(s); }

// Removes a tree whose links were removed first; a link left is not entered.
void RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  UniqueFind find(FindFirstFileW((folder + L"\\*").c_str(), &found));
  while (find) {
    const std::wstring path = folder + L"\\" + found.cFileName;
    if (wcscmp(found.cFileName, L".") == 0 || wcscmp(found.cFileName, L"..") == 0 ||
        (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    } else if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      RemoveTree(path);
    } else {
      DeleteFileW(path.c_str());
    }
    if (!FindNextFileW(find.get(), &found)) break;
  }
  find.reset();
  RemoveDirectoryW(folder.c_str());
}

// A trusted, empty, existing folder on a volume with access lists, opened as itself.
InstallFolderFacts Plain() {
  InstallFolderFacts facts;
  facts.exists = facts.is_directory = true;
  facts.owner = FolderOwner::kAdministrators;
  facts.final_path_read = facts.final_path_matches = true;
  return facts;
}

TEST(JudgeInstallFolder, Table) {
  struct Case {
    const char* what;
    InstallFolderFacts facts;
    FolderVerdict expected;
  };
  auto with = [](auto change) {
    InstallFolderFacts facts = Plain();
    change(facts);
    return facts;
  };
  const Case cases[] = {
      {"the default: administrators' folder with files", with([](auto& f) { f.empty = false; }),
       FolderVerdict::kAccept},
      {"a missing folder is made protected", with([](auto& f) { f.exists = false; }),
       FolderVerdict::kAccept},
      {"a missing folder below a link", with([](auto& f) { f.exists = false; f.link = L"C:\\Apps"; }),
       FolderVerdict::kLinkOnPath},
      {"link at the folder", with([](auto& f) { f.link = L"C:\\Apps\\Vanta Security"; }),
       FolderVerdict::kLinkOnPath},
      {"link at a parent, even an empty administrators' folder",
       with([](auto& f) { f.link = L"C:\\Apps"; }), FolderVerdict::kLinkOnPath},
      {"a link refused on a volume without access lists",
       with([](auto& f) { f.link = L"D:\\Apps"; f.persistent_acls = false; }),
       FolderVerdict::kLinkOnPath},
      {"SYSTEM's folder with files (a deployment tool's earlier run)",
       with([](auto& f) { f.owner = FolderOwner::kSystem; f.empty = false; }),
       FolderVerdict::kAccept},
      {"the installing account's own folder with files",
       with([](auto& f) { f.owner = FolderOwner::kInvokingUser; f.empty = false; }),
       FolderVerdict::kAccept},
      {"another user's folder with files",
       with([](auto& f) { f.owner = FolderOwner::kOther; f.empty = false; }),
       FolderVerdict::kUserFolder},
      {"an owner that cannot be read, with files",
       with([](auto& f) { f.owner = FolderOwner::kUnknown; f.empty = false; }),
       FolderVerdict::kUserFolder},
      {"another user's empty folder: re-owned and protected before use",
       with([](auto& f) { f.owner = FolderOwner::kOther; }), FolderVerdict::kAccept},
      {"another user's folder on FAT: nothing an owner could protect",
       with([](auto& f) { f.owner = FolderOwner::kOther; f.empty = false; f.persistent_acls = false; }),
       FolderVerdict::kAccept},
      {"opened as another folder than named", with([](auto& f) { f.final_path_matches = false; }),
       FolderVerdict::kOpenedElsewhere},
      {"Windows XP cannot name the opened folder",
       with([](auto& f) { f.final_path_read = f.final_path_matches = false; }),
       FolderVerdict::kAccept},
      {"a file where the folder should be is left to the writeable check",
       with([](auto& f) { f.is_directory = false; }), FolderVerdict::kAccept},
  };
  for (const Case& c : cases) EXPECT_EQ(JudgeInstallFolder(c.facts), c.expected) << c.what;
}

TEST(ProtectionStopsRun, Table) {
  struct Case {
    ProtectResult result;
    bool persistent_acls;
    bool stops;
  } cases[] = {
      {ProtectResult::kProtected, true, false},
      {ProtectResult::kFailed, true, true},
      // FAT and exFAT keep no owner or list: the install goes on as before.
      {ProtectResult::kFailed, false, false},
      // A link inside is never followed, whatever the file system.
      {ProtectResult::kLinkInside, true, true},
      {ProtectResult::kLinkInside, false, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ProtectionStopsRun(c.result, c.persistent_acls), c.stops)
        << static_cast<int>(c.result) << " " << c.persistent_acls;
}

// A tree at the drive's root, as an administrator names one with /s:, with a
// victim folder beside it that no row may change. Links are removed as links.
class PlantedTree : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CreateDirectoryW(root_.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    CreateDirectoryW(victim_.c_str(), nullptr);
    ASSERT_TRUE(WriteBytes(victim_file_, "victim"));
    victim_before_ = test::TreeOf(victim_);
  }
  void TearDown() override {
    for (const std::wstring& link : links_) test::RemoveUnixLink(link);
    RemoveTree(root_);
  }
  void Link(const std::wstring& link, const std::wstring& target) {
    ASSERT_TRUE(test::MakeUnixLink(link, target)) << "link " << Narrow(link);
    links_.push_back(link);
  }
  // Nothing in the victim folder written, added or deleted.
  bool VictimUntouched() const {
    return test::TreeDifferences(victim_before_, test::TreeOf(victim_)).empty();
  }

  const std::wstring root_ = L"C:\\GuardTree";
  const std::wstring victim_ = root_ + L"\\victim";
  const std::wstring victim_file_ = victim_ + L"\\x.tmp";
  std::vector<std::wstring> links_;
  test::FileTree victim_before_;
};

TEST_F(PlantedTree, FactsFindTheLinkOnThePath) {
  CreateDirectoryW((root_ + L"\\Apps").c_str(), nullptr);
  Link(root_ + L"\\Apps\\Vanta Security", victim_);
  Link(root_ + L"\\LinkedApps", victim_);
  CreateDirectoryW((root_ + L"\\Real").c_str(), nullptr);
  struct Case {
    std::wstring folder, link;
    bool exists;
    FolderVerdict verdict;
  } cases[] = {
      {root_ + L"\\Apps\\Vanta Security\\", root_ + L"\\Apps\\Vanta Security", true,
       FolderVerdict::kLinkOnPath},
      // A parent that is a link, named in another case than it was made.
      {root_ + L"\\linkedapps\\Vanta Security", root_ + L"\\linkedapps", true,
       FolderVerdict::kLinkOnPath},
      {root_ + L"\\LinkedApps\\missing\\deeper", root_ + L"\\LinkedApps", true,
       FolderVerdict::kLinkOnPath},
      {root_ + L"\\Real\\missing\\Vanta Security", L"", false, FolderVerdict::kAccept},
      {root_ + L"\\Real", L"", true, FolderVerdict::kAccept},
      // This account made the folder and its file: the installing account's own.
      {root_ + L"\\victim", L"", true, FolderVerdict::kAccept},
  };
  for (const Case& c : cases) {
    InstallFolderFacts facts = ReadInstallFolderFacts(c.folder);
    EXPECT_EQ(ToLower(facts.link), ToLower(c.link)) << Narrow(c.folder);
    if (c.link.empty()) {
      EXPECT_EQ(facts.exists, c.exists) << Narrow(c.folder);
    }
    EXPECT_EQ(JudgeInstallFolder(facts), c.verdict) << Narrow(c.folder);
  }
  EXPECT_TRUE(VictimUntouched());
}

TEST_F(PlantedTree, FactsOfRealFolders) {
  const std::wstring folder = root_ + L"\\Full";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  InstallFolderFacts empty = ReadInstallFolderFacts(folder);
  EXPECT_TRUE(empty.exists && empty.is_directory && empty.empty);
  ASSERT_TRUE(WriteBytes(folder + L"\\a.txt", "a"));
  InstallFolderFacts full = ReadInstallFolderFacts(folder + L"\\");
  EXPECT_FALSE(full.empty);
  EXPECT_NE(full.owner, FolderOwner::kUnknown);
  // Where the system can name an open folder, it names this one.
  EXPECT_EQ(full.final_path_read, CurrentOsFacts().final_path_by_handle);
  if (full.final_path_read) {
    EXPECT_TRUE(full.final_path_matches);
  }
}

TEST_F(PlantedTree, ProtectionStopsAtALinkInsideAndNeverFollowsIt) {
  const std::wstring folder = root_ + L"\\Apps\\Vanta Security";
  ASSERT_TRUE(CreateProtectedFolderTree(folder));
  ASSERT_TRUE(CreateDirectoryW((folder + L"\\safemon").c_str(), nullptr));
  ASSERT_TRUE(WriteBytes(folder + L"\\safemon\\wd.ini", "x"));
  EXPECT_EQ(ProtectInstallFolder(folder).result, ProtectResult::kProtected);
  Link(folder + L"\\i18n", victim_);
  ProtectOutcome outcome = ProtectInstallFolder(folder);
  EXPECT_EQ(outcome.result, ProtectResult::kLinkInside);
  EXPECT_EQ(ToLower(outcome.where), ToLower(folder + L"\\i18n"));
  EXPECT_EQ(SecureInstallFolder(folder + L"\\", nullptr), kResultUnsafeInstallFolder);
  EXPECT_TRUE(VictimUntouched());
}

// The folder checked last is held until the run ends: it cannot be renamed
// away and a link put in its place.
TEST_F(PlantedTree, TheSecuredFolderIsHeld) {
  const std::wstring folder = root_ + L"\\Held\\Vanta Security";
  UniqueFile hold;
  ASSERT_EQ(SecureInstallFolder(folder + L"\\", &hold), kResultOk);
  ASSERT_TRUE(hold);
  EXPECT_TRUE(testing_util::Exists(folder));
  EXPECT_FALSE(MoveFileW(folder.c_str(), (folder + L" old").c_str()));
  EXPECT_FALSE(RemoveDirectoryW(folder.c_str()));
  hold.reset();
  EXPECT_TRUE(MoveFileW(folder.c_str(), (folder + L" old").c_str()));
}

TEST_F(PlantedTree, SecuringRefusesALinkAtTheFolderOrAbove) {
  CreateDirectoryW((root_ + L"\\Apps").c_str(), nullptr);
  Link(root_ + L"\\Apps\\Vanta Security", victim_);
  Link(root_ + L"\\LinkedApps", victim_);
  for (const std::wstring& folder :
       {root_ + L"\\Apps\\Vanta Security\\", root_ + L"\\LinkedApps\\Vanta Security\\"}) {
    UniqueFile hold;
    EXPECT_EQ(SecureInstallFolder(folder, &hold), kResultUnsafeInstallFolder) << Narrow(folder);
    EXPECT_FALSE(hold);
  }
  // Nor is a missing level ever made through a link on the way.
  EXPECT_FALSE(CreateProtectedFolderTree(root_ + L"\\LinkedApps\\Vanta Security"));
  EXPECT_TRUE(VictimUntouched());
}

}  // namespace
}  // namespace norvale
