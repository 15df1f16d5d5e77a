// The options panel's decisions: the free-space line and the folders a user
// may pick in the browser.
#include <gtest/gtest.h>

#include <string>

#include "ui/folder_choice.h"

namespace norvale {
namespace {

TEST(FolderChoiceTest, FreeSpaceLineSwitchesToMegabytesBelowAThousandAndFlagsTooLittle) {
  constexpr ULONGLONG kMb = 1048576, kGb = 1073741824;
  struct Row {
    ULONGLONG free, total;
    const wchar_t* key;
    double amount;
    bool too_small;
  } rows[] = {
      {999 * kMb, 20 * kGb, L"disk_text2", 999.0, false},       // just under 1000 MB: in MB
      {1000 * kMb, 20 * kGb, L"disk_text", 1000.0 / 1024, false},  // 1000 MB: in GB
      {300000000, 1 * kGb, L"disk_text2", 300000000.0 / kMb, true},  // the limit itself is too little
      {300000001, 1 * kGb, L"disk_text2", 300000001.0 / kMb, false},
      {0, 0, L"disk_text2", 0.0, true},
  };
  for (const Row& row : rows) {
    const SpaceLine line = DescribeFreeSpace(row.free, row.total);
    EXPECT_STREQ(line.format_key, row.key) << row.free;
    EXPECT_DOUBLE_EQ(line.free_amount, row.amount) << row.free;
    EXPECT_DOUBLE_EQ(line.size_gb, static_cast<double>(row.total) / kGb);
    EXPECT_EQ(line.too_small, row.too_small) << row.free;
  }
}

TEST(FolderChoiceTest, PickedFoldersMustExistBeShortAndBeLocal) {
  const std::wstring hundred = L"C:\\" + std::wstring(97, L'a');
  struct Row {
    std::wstring path;
    bool is_directory;
    const wchar_t* problem;
  } rows[] = {
      {L"C:\\Tools", true, nullptr},
      {L"C:\\Tools", false, L"ERROR_NOTWRITEABLE"},   // gone or not a folder
      {hundred, true, nullptr},                       // 100 characters are fine
      {hundred + L"b", true, L"ERROR_TOO_LANG"},      // 101 are not
      {L"\\\\server\\share", true, L"ERROR_NOUDISK"},  // a network share
  };
  for (const Row& row : rows) {
    const wchar_t* problem = ChosenFolderProblem(row.path, row.is_directory);
    if (row.problem == nullptr) {
      EXPECT_EQ(problem, nullptr) << row.path.size();
    } else {
      EXPECT_STREQ(problem, row.problem) << row.path.size();
    }
  }
  EXPECT_EQ(InstallFolderBelow(L"D:\\"), L"D:\\Norvale\\Vanta Security");
  EXPECT_EQ(InstallFolderBelow(L"D:\\Apps"), L"D:\\Apps\\Norvale\\Vanta Security");
  EXPECT_EQ(FolderRoot(L"D:\\Apps"), L"D:\\");
}

}  // namespace
}  // namespace norvale
