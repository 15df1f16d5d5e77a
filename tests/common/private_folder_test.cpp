// Private work folders: the access list they are made with, and creation that
// never takes over a name someone else got to first.
#include <gtest/gtest.h>
#include <windows.h>
#include <sddl.h>

#include <string>

#include "common/private_folder.h"
#include "common/unique_handle.h"
#include "support/access_text.h"
#include "support/temp_folder.h"

namespace norvale {
namespace {

// Wine 8 keeps no access list on files (it maps one onto Unix mode bits and
// reads back a default), so the descriptor handed to CreateDirectoryW is what
// can be checked here.
std::string Described(const std::wstring& sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                            &descriptor, nullptr))
    return "invalid";
  UniqueLocal owned(descriptor);
  return test::DescribeDescriptor(descriptor);
}

TEST(PrivateFolder, AdmitsOnlyTheSystemTheAdministratorsAndAnUnelevatedUser) {
  const std::string system_and_admins =
      "protected allow:(inherited below)S-1-5-18 allow:(inherited below)S-1-5-32-544";
  EXPECT_EQ(Described(PrivateFolderSddl(L"")), system_and_admins);
  EXPECT_EQ(Described(PrivateFolderSddl(L"S-1-5-21-1-2-3-1000")),
            system_and_admins + " allow:(inherited below)S-1-5-21-1-2-3-1000");
  // The tests run elevated: the user is not added.
  EXPECT_EQ(Described(PrivateFolderSddlForProcess()), system_and_admins);
}

TEST(PrivateFolder, AnythingAlreadyAtTheNameIsRefusedAndLeftAlone) {
  test::TempFolder scratch(L"private");
  const std::wstring folder = scratch / L"taken_folder";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  const std::wstring file = scratch / L"taken_file";
  UniqueFile(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
  for (const std::wstring& taken : {folder, file}) {
    EXPECT_FALSE(CreatePrivateFolder(taken));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  }
  EXPECT_EQ(GetFileAttributesW(file.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u) << "still a file";
  EXPECT_TRUE(CreatePrivateFolder(scratch / L"new"));
}

TEST(PrivateFolder, FreshFolderTakesTheFirstFreeName) {
  test::TempFolder scratch(L"fresh");
  for (const wchar_t* name : {L"n0", L"n1", L"n2"})
    ASSERT_TRUE(CreateDirectoryW((scratch / name).c_str(), nullptr));
  auto names = [](int attempt) { return L"n" + std::to_wstring(attempt); };
  EXPECT_EQ(CreateFreshPrivateFolder(scratch.path(), names), scratch / L"n3");
  EXPECT_EQ(CreateFreshPrivateFolder(scratch.path(), [](int) { return std::wstring(L"n0"); }),
            L"")
      << "a name that stays taken gives up";
  EXPECT_EQ(CreateFreshPrivateFolder(scratch / L"missing", names), L"") << "no parent";
}

}  // namespace
}  // namespace norvale
