// Start-up pieces against the real system: deferred folder deletion, the
// window lookup by class, the workspace with its fallback folder, the facts of
// an existing installation and the channel of a program's own file name.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <algorithm>

#include "common/product_info.h"
#include "common/reg_key.h"
#include "install/files/delayed_delete.h"
#include "install/procedure/install_steps.h"
#include "install/script/find_window.h"
#include "startup/channel_name.h"
#include "startup/product_facts.h"
#include "startup/startup_sequence.h"
#include "startup/test_files.h"
#include "startup/workspace.h"
#include "support/run_program.h"
#include "support/test_paths.h"

namespace norvale {
namespace {

using test::Exists;
using test::NtPath;
using test::PendingDeletions;
using test::TempPath;
using test::WriteText;

bool Contains(const std::vector<std::wstring>& list, const std::wstring& item) {
  return std::find_if(list.begin(), list.end(), [&](const std::wstring& x) {
           return _wcsicmp(x.c_str(), item.c_str()) == 0;
         }) != list.end();
}

size_t IndexOf(const std::vector<std::wstring>& list, const std::wstring& item) {
  for (size_t i = 0; i < list.size(); ++i)
    if (_wcsicmp(list[i].c_str(), item.c_str()) == 0) return i;
  return list.size();
}

TEST(DelayedDelete, FolderEntriesThenFolderNothingAtOnce) {
  test::ClearPendingRenames();
  // Outside the user's folders: the temporary folder's own case is below.
  const std::wstring folder = L"C:\\delayed_case";
  CreateDirectoryW(folder.c_str(), nullptr);
  CreateDirectoryW((folder + L"\\sub").c_str(), nullptr);
  WriteText(folder + L"\\a.dll", "a");
  WriteText(folder + L"\\sub\\deep.txt", "deep");
  const std::wstring lone = L"C:\\delayed_lone.txt";
  WriteText(lone, "lone");

  EXPECT_TRUE(ScheduleFolderDeletion(folder));
  EXPECT_TRUE(ScheduleFolderDeletion(lone));
  auto pending = PendingDeletions();
  EXPECT_TRUE(Contains(pending, NtPath(folder + L"\\a.dll")));
  EXPECT_TRUE(Contains(pending, NtPath(folder + L"\\sub")));
  EXPECT_FALSE(Contains(pending, NtPath(folder + L"\\sub\\deep.txt"))) << "not recursive";
  EXPECT_TRUE(Contains(pending, NtPath(lone)));
  ASSERT_TRUE(Contains(pending, NtPath(folder)));
  EXPECT_GT(IndexOf(pending, NtPath(folder)), IndexOf(pending, NtPath(folder + L"\\a.dll")))
      << "the folder comes after its entries";
  EXPECT_TRUE(Exists(folder + L"\\a.dll")) << "nothing is deleted before the restart";
  EXPECT_TRUE(Exists(lone));
  EXPECT_FALSE(ScheduleFolderDeletion(L""));

  // In the user's temporary folder nothing is scheduled: the user could swap
  // the folder for a link before the restart.
  test::ClearPendingRenames();
  const std::wstring in_temp = TempPath() + L"delayed_case";
  CreateDirectoryW(in_temp.c_str(), nullptr);
  WriteText(in_temp + L"\a.dll", "a");
  EXPECT_FALSE(ScheduleFolderDeletion(in_temp));
  EXPECT_TRUE(PendingDeletions().empty());
  test::ClearPendingRenames();
}

LRESULT CALLBACK PlainWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(window, message, wparam, lparam);
}

TEST(FindWindowByClass, FindsATopLevelWindowOfTheClass) {
  WNDCLASSW window_class = {};
  window_class.lpfnWndProc = PlainWindowProc;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = L"NorvaleLookupTestClass";
  ASSERT_NE(RegisterClassW(&window_class), 0);
  HWND window = CreateWindowW(L"NorvaleLookupTestClass", L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                              nullptr, window_class.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(FindWindowByClass(L"NorvaleLookupTestClass"), window);
  EXPECT_EQ(FindWindowByClass(L"NorvaleNoSuchClass"), nullptr);
  EXPECT_EQ(FindWindowByClass(nullptr), nullptr);
  DestroyWindow(window);
  EXPECT_EQ(FindWindowByClass(L"NorvaleLookupTestClass"), nullptr);
}

// The library resource of this test program stands in for the installer's.
TEST(Workspace, TemporaryFolderElseCommonApplicationData) {
  test::ClearPendingRenames();
  Workspace workspace;
  ASSERT_TRUE(PrepareWorkspace(TempPath(), &workspace));
  EXPECT_EQ(_wcsnicmp(workspace.folder.c_str(), TempPath().c_str(), TempPath().size()), 0);
  EXPECT_EQ(workspace.library, workspace.folder + L"\\Devavirozir.dll");
  EXPECT_TRUE(Exists(workspace.library));
  // Held from the write until the library is loaded.
  EXPECT_FALSE(DeleteFileW(workspace.library.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  workspace.library_file.reset();

  // A temporary folder below a file cannot hold a workspace.
  const std::wstring blocker = TempPath() + L"not_a_folder";
  WriteText(blocker, "x");
  Workspace fallback;
  ASSERT_TRUE(PrepareWorkspace(blocker + L"\\", &fallback));
  const std::wstring common = test::CommonAppData();
  EXPECT_EQ(_wcsnicmp(fallback.folder.c_str(), common.c_str(), common.size()), 0)
      << "landed in " << std::string(fallback.folder.begin(), fallback.folder.end());
  EXPECT_TRUE(Exists(fallback.library));
  bool first_scheduled = false;
  for (const auto& source : PendingDeletions())
    first_scheduled |= _wcsnicmp(source.c_str(), NtPath(blocker + L"\\").c_str(),
                                 NtPath(blocker).size() + 1) == 0;
  EXPECT_FALSE(first_scheduled) << "a first workspace that was never made is not this run's to delete";

  // When the common folder cannot be made either, there is no workspace.
  test::CommonAppDataRedirect common_app_data;
  ASSERT_EQ(common_app_data.Point(blocker + L"\\data"), ERROR_SUCCESS);
  Workspace none;
  EXPECT_FALSE(PrepareWorkspace(blocker + L"\\", &none));
  common_app_data.Restore();
  test::ClearPendingRenames();
}

TEST(ProductFacts, ReadFromAnExistingInstallation) {
  const std::wstring folder = TempPath() + L"installed_product";
  CreateDirectoryW(folder.c_str(), nullptr);
  // This program's own version block plays VXVer.dll.
  ASSERT_TRUE(CopyFileW(test::OwnExe().c_str(), (folder + L"\\VXVer.dll").c_str(), FALSE));
  WriteText(folder + L"\\config.ini", "[UI]\r\nlanguage=ru\r\nchannel=77.1\r\n");
  RegKey app_paths;
  ASSERT_EQ(app_paths.Create(HKEY_LOCAL_MACHINE,
                             L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App "
                             L"Paths\\VIRiziRozo.exe",
                             KEY_SET_VALUE),
            ERROR_SUCCESS);
  ASSERT_EQ(app_paths.WriteString(L"Path", folder), ERROR_SUCCESS);

  ProductInfo info = GatherProductInfo();
  EXPECT_EQ(info.product_folder, folder);
  EXPECT_EQ(info.version, L"1.2.3.4");
  EXPECT_EQ(info.edition, L"Premium");
  EXPECT_EQ(info.language, L"ru");
  EXPECT_EQ(info.channel, L"77.1");
  EXPECT_EQ(info.machine_id.size(), 32u);
  BOOL wow64 = FALSE;
  IsWow64Process(GetCurrentProcess(), &wow64);
  EXPECT_EQ(info.os_text.substr(info.os_text.size() - 4), wow64 ? L"-x64" : L"-x86");

  // Without config.ini both stay empty; without VXVer.dll no version.
  DeleteFileW((folder + L"\\config.ini").c_str());
  DeleteFileW((folder + L"\\VXVer.dll").c_str());
  info = GatherProductInfo();
  EXPECT_EQ(info.language, L"");
  EXPECT_EQ(info.channel, L"");
  EXPECT_EQ(info.version, L"");
  EXPECT_EQ(info.edition, L"Professional");
  RegDeleteKeyW(HKEY_LOCAL_MACHINE,
                L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\VIRiziRozo.exe");
  EXPECT_EQ(GatherProductInfo().product_folder, L"");
}

// The install's step after the registration gathers the record again: a
// report sent after the install carries the product it has just installed.
TEST(ProductFacts, InstallRefreshesTheRecordAfterRegistration) {
  TheProductInfo() = ProductInfo{};
  ConnectInstallSteps();
  const InstallStepFn refresh =
      ProcessInstallSeams().steps[static_cast<int>(InstallStep::kRefreshProductRecord)];
  ASSERT_NE(refresh, nullptr);

  // What the registration leaves behind: App Paths naming the install folder.
  const std::wstring folder = TempPath() + L"freshly_installed";
  CreateDirectoryW(folder.c_str(), nullptr);
  ASSERT_TRUE(CopyFileW(test::OwnExe().c_str(), (folder + L"\\VXVer.dll").c_str(), FALSE));
  WriteText(folder + L"\\config.ini", "[UI]\r\nlanguage=tr\r\nchannel=12.5\r\n");
  const wchar_t kAppPaths[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\VIRiziRozo.exe";
  RegKey app_paths;
  ASSERT_EQ(app_paths.Create(HKEY_LOCAL_MACHINE, kAppPaths, KEY_SET_VALUE), ERROR_SUCCESS);
  ASSERT_EQ(app_paths.WriteString(L"Path", folder), ERROR_SUCCESS);

  InstallContext context;
  context.install_folder = folder;
  refresh(InstallStep::kRefreshProductRecord, context);
  const ProductInfo& info = TheProductInfo();
  EXPECT_EQ(info.product_folder, folder);
  EXPECT_EQ(info.version, L"1.2.3.4");
  EXPECT_EQ(info.language, L"tr");
  EXPECT_EQ(info.channel, L"12.5");
  EXPECT_EQ(info.machine_id.size(), 32u);
  app_paths.Close();
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, kAppPaths);
}

TEST(SilentPath, DefaultFolderUnderThe32BitProgramFiles) {
  BOOL wow64 = FALSE;
  IsWow64Process(GetCurrentProcess(), &wow64);
  EXPECT_EQ(DefaultInstallFolder(), wow64 ? L"C:\\Program Files (x86)\\Norvale\\Vanta Security"
                                          : L"C:\\Program Files\\Norvale\\Vanta Security");
}

// Runs a copy of this program under `name` with only the child check enabled.
DWORD RunCopyNamed(const std::wstring& name, const std::wstring& expected) {
  const std::wstring copy = TempPath() + name;
  if (!CopyFileW(test::OwnExe().c_str(), copy.c_str(), FALSE)) return 1000;
  test::RunOptions options;
  options.limit_ms = INFINITE;
  options.environment = {{L"NORVALE_EXPECTED_CHANNEL", expected}};
  const DWORD code = test::RunProgram(copy, L"--gtest_filter=OwnFileName.ChildReportsChannel",
                                      options)
                         .value_or(1001);
  DeleteFileW(copy.c_str());
  return code;
}

TEST(OwnFileName, ChannelOfTheRunningProgram) {
  EXPECT_EQ(RunCopyNamed(L"setup._ab.1234.5678_.exe", L"ab.1234.5678"), 0u);
  EXPECT_EQ(RunCopyNamed(L"._ab.1234.5678_.exe", L""), 0u) << "19 characters give none";
  EXPECT_EQ(RunCopyNamed(L"setup._ab.1234.5678_.exe", L"wrong"), 1u)
      << "the child check can fail";
}

// Runs in the copies above; passes trivially in the ordinary test run.
TEST(OwnFileName, ChildReportsChannel) {
  wchar_t expected[64] = {};
  SetLastError(ERROR_SUCCESS);
  if (!GetEnvironmentVariableW(L"NORVALE_EXPECTED_CHANNEL", expected, 64) &&
      GetLastError() == ERROR_ENVVAR_NOT_FOUND)
    GTEST_SKIP() << "only meaningful in a renamed copy";
  EXPECT_EQ(ChannelFromOwnFileName(), expected);
}

}  // namespace
}  // namespace norvale
