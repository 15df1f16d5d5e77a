// Files a standard user planted where the elevated installer starts or loads
// the product's: each row a real silent install of Installer.exe under Wine.
// A planted file held open keeps its replacement waiting for the restart, so
// what sits at the product's path during the run is the plant; the run must
// end with its documented code and the plant's marker must show that it never
// ran.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <optional>
#include <string>

#include "common/reg_key.h"
#include "common/result_codes.h"
#include "common/unique_handle.h"
#include "common/wstr.h"
#include "install/checks/release_self_protection.h"
#include "install/procedure/hostile_run.h"
#include "install/procedure/test_support.h"
#include "support/test_paths.h"

namespace norvale {
namespace {

constexpr wchar_t kAppPaths[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\VIRiziRozo.exe";

bool Is64BitWindows() {
  BOOL wow64 = FALSE;
  return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

// A copy of `built` at `path` that its maker's signature no longer covers:
// one byte of the DOS stub's message changed, so it still runs.
bool PlantSpoiledCopy(const std::wstring& built, const std::wstring& path) {
  std::string bytes;
  if (!test::ReadWholeFile(built, &bytes) || bytes.size() < 0x100) return false;
  const size_t message = bytes.find("This program");
  if (message == std::string::npos) return false;
  bytes[message] = 't';
  return test::WriteWholeFile(path, bytes);
}

struct PlantRow {
  const char* what;
  const wchar_t* relative;     // where the product keeps the file
  const wchar_t* plant;        // the built file planted there
  const wchar_t* marker;       // what the plant leaves when it runs, relative to the log folder
                               // (a library) or to its own path (a program, "+" prefix)
  DWORD code;                  // the run's documented result
};

class PlantedFileTest : public ::testing::TestWithParam<PlantRow> {};

// A standard user pre-created the install folder, planted the file and holds
// it open, sharing reads only: the copy cannot replace it and schedules its
// replacement for the restart.
TEST_P(PlantedFileTest, AHeldPlantIsNeverRunOrLoaded) {
  const PlantRow& row = GetParam();
  const std::wstring parent = std::wstring(L"C:\\Planted_") + row.plant;
  const std::wstring folder = parent + L"\\Vanta Security";
  const std::wstring log = test::NewScratchFolder(L"plant_log");
  const std::wstring planted = folder + L"\\" + row.relative;
  SHCreateDirectoryExW(nullptr, FolderOf(planted).c_str(), nullptr);
  ASSERT_TRUE(CopyFileW(test::BinFile(row.plant).c_str(), planted.c_str(), FALSE));
  UniqueFile held(CreateFileW(planted.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held.valid());
  test::Outcome run = test::RunSilent(L"/s:" + parent + L"\\", {{L"NORVALE_PLANT_LOG", log}});
  held.reset();
  EXPECT_EQ(run.code, std::optional<DWORD>(row.code)) << row.what << ", " << run.elapsed_ms << " ms";
  bool replacement_waits = false;
  for (const auto& [source, target] : test::PendingRenames())
    replacement_waits = replacement_waits || test::Lower(target) == test::Lower(planted);
  EXPECT_TRUE(replacement_waits) << row.what << ": the held plant's replacement waits";
  const std::wstring marker =
      row.marker[0] == L'+' ? planted + (row.marker + 1) : log + row.marker;
  EXPECT_FALSE(test::FileExists(marker)) << row.what << ": the plant ran in the elevated run";
  test::ClearPendingRenames();
}

INSTANTIATE_TEST_SUITE_P(
    PlantedFiles, PlantedFileTest,
    ::testing::Values(
        // regsvr32 on 64-bit Windows, a load into the installer on 32-bit.
        PlantRow{"the shell extension", Is64BitWindows() ? L"MenuEx64.dll" : L"MenuEx.dll",
                 L"planted_library.dll",
                 Is64BitWindows() ? L"MenuEx64.dll.loaded" : L"MenuEx.dll.loaded",
                 kResultFileAwaitsRestart},
        // A maker-signed program of another version passes the trust check:
        // only the comparison with this run's payload tells it apart.
        PlantRow{"an older signed service program", L"safemon\\RIDezidaVuzizir.exe",
                 L"record_args.exe", L"+.args", kResultFileAwaitsRestart}));

// An update: the earlier product's self-protection tool is not the maker's
// (a spoiled copy of a signed program). It is not started, and the update
// ends with 114 before anything is copied.
TEST(PlantedFiles, AnUnvouchedSelfProtectionToolIsNotStarted) {
  const std::wstring installed = L"C:\\SpToolApps";
  const std::wstring tool = installed + L"\\safemon\\NorvaleSPTool.exe";
  SHCreateDirectoryExW(nullptr, (installed + L"\\safemon").c_str(), nullptr);
  ASSERT_TRUE(PlantSpoiledCopy(test::BinFile(L"record_args.exe"), tool));
  // The installed version equals the installer's: the update is allowed.
  ASSERT_TRUE(CopyFileW(test::BinFile(L"Installer.exe").c_str(),
                        (installed + L"\\VXVer.dll").c_str(), FALSE));
  ASSERT_TRUE(test::RecordInstalledProduct(installed));
  RegKey version;
  ASSERT_EQ(version.Create(HKEY_CURRENT_USER, L"Software\\Wine\\AppDefaults\\Installer.exe",
                           KEY_ALL_ACCESS),
            ERROR_SUCCESS);
  version.WriteString(L"Version", L"winxp");

  test::RunOptions options;
  options.limit_ms = test::kRowBoundMs;
  test::Outcome run = test::TimedRun(test::BinFile(L"Installer.exe"), L"/s", options);

  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Wine\\AppDefaults\\Installer.exe");
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, kAppPaths);
  EXPECT_EQ(run.code, std::optional<DWORD>(kResultSelfProtection)) << run.elapsed_ms << " ms";
  EXPECT_FALSE(test::FileExists(tool + L".args")) << "the unvouched tool ran elevated";
  EXPECT_FALSE(test::FileExists(installed + L"\\VIRiziRozo.exe")) << "nothing was copied";
}

}  // namespace
}  // namespace norvale
