// A silent update over an installed product that is running from its install
// folder: the maintenance script ends it before the copy, so every file is
// replaced in place and nothing waits for a restart.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/result_codes.h"
#include "common/wstr.h"
#include "installproc/test_support.h"
#include "standin_record.h"
#include "support/pending_renames.h"
#include "support/run_program.h"
#include "support/running_product.h"
#include "support/test_paths.h"

namespace norvale {
namespace {

constexpr DWORD kRunLimitMs = 180000;

std::wstring DefaultInstallFolder() {
  wchar_t program_files[MAX_PATH] = {};
  SHGetSpecialFolderPathW(nullptr, program_files, CSIDL_PROGRAM_FILES, FALSE);
  return std::wstring(program_files) + L"\\Norvale\\Vanta Security";
}

TEST(RunningProductUpdateTest, SilentUpdateEndsTheRunningProductAndReplacesFilesInPlace) {
  const std::wstring installer = test::BinFile(L"Installer.exe");
  ASSERT_EQ(test::RunProgram(installer, L"/s", kRunLimitMs), std::optional<DWORD>(kResultOk));
  const std::wstring install = DefaultInstallFolder();
  ASSERT_TRUE(test::FileExists(install + L"\\VIRiziRozo.exe"));
  ASSERT_TRUE(test::RecordInstalledProduct(install));

  test::RunningProduct product;
  ASSERT_TRUE(product.Start(install));
  ASSERT_EQ(product.StillRunning(0).size(), test::kRunningProductProgramCount);
  standin::ClearCalls();
  test::ClearPendingRenames();

  ASSERT_EQ(test::RunProgram(installer, L"/s", kRunLimitMs), std::optional<DWORD>(kResultOk));

  EXPECT_EQ(product.StillRunning(5000), std::vector<std::wstring>{});
  const std::wstring folder = test::Lower(install);
  for (const auto& [from, to] : test::RecordedRenames()) {
    EXPECT_EQ(test::Lower(from).find(folder), std::wstring::npos) << "pending: " << from.c_str();
    EXPECT_EQ(test::Lower(to).find(folder), std::wstring::npos) << "pending: " << to.c_str();
  }
  // The windows the shutdown asks to close, with the lParam each is given.
  struct Close {
    const wchar_t* program;
    const wchar_t* record;
  };
  const Close closes[] = {
      {L"Quillnote.exe", L"Quillnote.exe\tWM_CLOSE\t0\t0"},
      {L"VIRiziRozo.exe", L"VIRiziRozo.exe\tWM_CLOSE\t0\t0"},
      {L"LiveUpdateNorvale.exe", L"LiveUpdateNorvale.exe\tWM_CLOSE\t0\t1"},
      {L"RIZedazadu.exe", L"RIZedazadu.exe\tWM_CLOSE\t0\t0"},
  };
  for (const Close& close : closes)
    EXPECT_EQ(standin::ReadCallsOf(close.program, L"WM_CLOSE"),
              std::vector<std::wstring>{close.record});
  // Ended without being asked: the helpers the shutdown and the script kill.
  for (const wchar_t* killed : {L"Mendbolt.exe", L"RURavuZuze.exe", L"partrenew.exe"})
    EXPECT_TRUE(standin::ReadCallsOf(killed, L"WM_CLOSE").empty()) << killed;
}

}  // namespace
}  // namespace norvale
