// An archive with no files (only a folder): nothing is copied, yet every later
// step still runs in its order.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "common/result_codes.h"
#include "common/wstr.h"
#include "config/installer_config.h"
#include "install/procedure/install_proc.h"
#include "install/procedure/install_steps.h"
#include "install/procedure/test_support.h"

namespace norvale {
namespace {

std::vector<InstallStep> g_steps;
void RecordStep(InstallStep step, const InstallContext&) { g_steps.push_back(step); }

TEST(EmptyArchiveTest, NothingIsCopiedAndTheLaterStepsStillRun) {
  for (int i = 0; i < static_cast<int>(InstallStep::kCount); ++i)
    SetInstallStep(static_cast<InstallStep>(i), &RecordStep);
  Config().language = L"en";
  Config().previous_installation = false;
  std::wstring install = test::NewScratchFolder(L"empty") + L"Vanta Security";

  CInstallProc proc;
  ASSERT_EQ(proc.result_code(), kResultOk);
  proc.set_settle_wait(0);
  proc.PreparePayload();
  ASSERT_EQ(proc.result_code(), kResultOk);
  EXPECT_TRUE(proc.file_list().empty());  // the folder item is not a file to copy
  EXPECT_TRUE(test::FolderExists(JoinPath(proc.extraction_folder(), L"logs")));

  proc.set_install_folder(install);
  proc.RunInstall();
  EXPECT_EQ(proc.result_code(), kResultOk);
  // The product record is the one step a subsystem plugs in; the component
  // parts around it show in the progress values.
  EXPECT_EQ(g_steps, std::vector<InstallStep>{InstallStep::kRefreshProductRecord});
  // Only the seeds are in the install folder.
  EXPECT_TRUE(test::FileExists(JoinPath(install, L"config.ini")));
  EXPECT_FALSE(test::FolderExists(JoinPath(install, L"logs")));
  proc.RemoveWorkFolder();
  EXPECT_FALSE(test::FolderExists(proc.work_folder()));
}

}  // namespace
}  // namespace norvale
