// The silent path's refusals, end to end: the real Installer.exe runs against
// Uninstall entries, an installed product, drives and Windows versions set up
// in this prefix, and its exit code is compared. Runs in a 64-bit and a
// 32-bit Windows prefix, which see registry views differently.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "common/reg_key.h"
#include "support/run_program.h"
#include "support/test_paths.h"

namespace norvale {
namespace {

using test::BinFolder;
using test::RunInstaller;

// Each product's Uninstall entry is this prefix plus a key name from kProductKeys, and TearDown
// deletes every one of them in both registry views.
const wchar_t kUninstall[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
const wchar_t kAppPaths[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\VIRiziRozo.exe";
// Wine reads a per-program Windows version from this key under HKEY_CURRENT_USER, so only
// Installer.exe sees win2k, win2003 or winxp while this test process keeps the prefix's version.
const wchar_t kAppVersion[] = L"Software\\Wine\\AppDefaults\\Installer.exe";
const wchar_t kToolAnswer[] = L"SOFTWARE\\NorvaleStandIn\\NorvaleSPTool";

enum class File { kSigned, kSignedQuoted, kUnsigned, kUnsignedQuoted, kMissing };
// An installed copy for Install() to set up: none, one of the installer's own version or a newer
// one, on C: or on the removable R:, or an equal copy whose self-protection tool refuses release.
enum class Installed { kNone, kNewer, kEqual, kNewerOnRemovable, kEqualOnRemovable, kEqualRefusingRelease };

struct Entry {
  const wchar_t* key;
  File file;
  bool view64_only = false;  // registered by a 64-bit setup: invisible to the 32-bit view
};

// expected64 and expected32 are the installer's exit codes in a 64-bit and a 32-bit prefix; in
// this table they differ only for the entry registered in the 64-bit view alone.
struct Row {
  const char* what;
  std::vector<Entry> entries;
  const wchar_t* edition;    // "Edition" of our own Uninstall key; nullptr: no key; L"-": key without value
  Installed installed;
  const wchar_t* folder;     // value of /s
  const wchar_t* windows;    // Wine's per-program Windows version, or nullptr
  DWORD expected64;
  DWORD expected32;
};

// wow64 starts FALSE, so the prefix counts as 32-bit unless this process is reported as running
// under WOW64.
bool Is64BitWindows() {
  BOOL wow64 = FALSE;
  IsWow64Process(GetCurrentProcess(), &wow64);
  return wow64 != FALSE;
}

// The product's base library from the build output; rows treat an entry that points here as
// genuine.
std::wstring SignedFile() { return BinFolder() + L"\\Devavirozir.dll"; }

// This test's own executable, which rows treat as not genuine.
std::wstring UnsignedFile() { return test::OwnExe(); }

std::wstring UninstallString(File file) {
  switch (file) {
    case File::kSigned: return SignedFile();
    case File::kSignedQuoted: return L"\"" + SignedFile() + L"\"";
    case File::kUnsigned: return UnsignedFile();
    case File::kUnsignedQuoted: return L"\"" + UnsignedFile() + L"\"";
    // A path that is never created, for the row where a missing uninstall program is no conflict.
    case File::kMissing: return L"C:\\Nowhere\\uninst.exe";
  }
  return L"";
}

// Every Uninstall key a row may write, including the product's own NorvaleVantaSecurity key that
// carries Edition.
const wchar_t* const kProductKeys[] = {
    L"Pelmora Antivirus", L"Pelmora Vanta", L"NorvaleVantaSecurity",
    L"Norvale Internet Security", L"Norvale Internet Security 2013", L"lockcrate",
    L"NorvaleGameVault", L"NorvaleGuard", L"NorvaleSD"};

// Removes a key with everything below it, first in the 32-bit and then in the 64-bit view.
// RegDeleteTreeW with a null subkey empties the opened key but leaves it, so RegDeleteKeyExW then
// deletes the key itself in the same view. A view where the key does not open is skipped.
void DeleteTreeBoth(HKEY root, const std::wstring& sub) {
  for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, sub.c_str(), 0, KEY_ALL_ACCESS | view, &key) == ERROR_SUCCESS) {
      RegDeleteTreeW(key, nullptr);
      RegCloseKey(key);
      RegDeleteKeyExW(root, sub.c_str(), view, 0);
    }
  }
}

class SilentChecks : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // These folders receive the VXVer.dll copied by Install(): one is on a hard disk, the other on
    // the removable drive.
    CreateDirectoryW(L"C:\\Installed", nullptr);
    CreateDirectoryW(L"R:\\Installed", nullptr);
    // A file where a folder would have to be: the install folder cannot be made.
    HANDLE h = CreateFileW(L"C:\\blocker.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(h);
    // drives-setup.sh made R: removable and S: and T: hard disks of known free space.
    ASSERT_EQ(GetDriveTypeW(L"R:\\"), static_cast<UINT>(DRIVE_REMOVABLE));
    ASSERT_EQ(GetDriveTypeW(L"S:\\"), static_cast<UINT>(DRIVE_FIXED));
  }

  // Also called by hand between table rows, so each deletion has to tolerate keys and files that
  // are already gone; gtest calls it once more after the test.
  void TearDown() override {
    for (const wchar_t* key : kProductKeys) DeleteTreeBoth(HKEY_LOCAL_MACHINE, std::wstring(kUninstall) + key);
    DeleteTreeBoth(HKEY_LOCAL_MACHINE, kAppPaths);
    RegDeleteTreeW(HKEY_CURRENT_USER, kAppVersion);
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kToolAnswer, KEY_WOW64_32KEY, 0);
    DeleteFileW(L"C:\\Installed\\safemon\\NorvaleSPTool.exe");
    RegDeleteKeyW(HKEY_CURRENT_USER, kAppVersion);
    DeleteFileW(L"C:\\Installed\\VXVer.dll");
    DeleteFileW(L"R:\\Installed\\VXVer.dll");
  }

  // Entries with view64_only go to the 64-bit view, all others to the 32-bit view.
  static void Register(const Entry& entry) {
    RegKey key;
    ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, std::wstring(kUninstall) + entry.key, KEY_ALL_ACCESS,
                         entry.view64_only ? RegView::k64 : RegView::k32),
              ERROR_SUCCESS);
    key.WriteString(L"UninstallString", UninstallString(entry.file));
  }

  // Sets up an installed copy as a VXVer.dll in the install folder, plus an App Paths entry whose
  // Path names that folder. For example, kNewerOnRemovable copies vxver_newer.dll to
  // R:\Installed\VXVer.dll and writes the Path R:\Installed.
  static void Install(Installed installed) {
    if (installed == Installed::kNone) return;
    bool removable = installed == Installed::kNewerOnRemovable ||
                     installed == Installed::kEqualOnRemovable;
    bool newer = installed == Installed::kNewer || installed == Installed::kNewerOnRemovable;
    std::wstring folder = removable ? L"R:\\Installed" : L"C:\\Installed";
    // Equal: the installer itself carries the same version; newer: a library of version 99.
    std::wstring source = newer ? BinFolder() + L"\\vxver_newer.dll" : BinFolder() + L"\\Installer.exe";
    ASSERT_TRUE(CopyFileW(source.c_str(), (folder + L"\\VXVer.dll").c_str(), FALSE));
    RegKey key;
    ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, kAppPaths, KEY_ALL_ACCESS), ERROR_SUCCESS);
    key.WriteString(L"Path", folder);
    if (installed == Installed::kEqualRefusingRelease) {
      // The installed product's self-protection tool refuses to let go.
      CreateDirectoryW(L"C:\\Installed\\safemon", nullptr);
      ASSERT_TRUE(CopyFileW((BinFolder() + L"\\NorvaleSPTool.exe").c_str(),
                            L"C:\\Installed\\safemon\\NorvaleSPTool.exe", FALSE));
      RegKey answer;
      ASSERT_EQ(answer.Create(HKEY_LOCAL_MACHINE, kToolAnswer, KEY_ALL_ACCESS, RegView::k32), ERROR_SUCCESS);
      answer.WriteDword(L"ExitCode", 0x8CA2);
    }
  }
};

// Runs every row in order against the same prefix, compares the result with the column for this
// prefix's word size and clears the row's state before the next row.
TEST_F(SilentChecks, RefusalTable) {
  const bool win64 = Is64BitWindows();
  const Installed newer = Installed::kNewer;  // makes "no conflict" visible as 115
  const Row rows[] = {
      {"Pelmora Antivirus counts without a genuine file", {{L"Pelmora Antivirus", File::kUnsigned}}, nullptr, newer, L"C:\\Apps", nullptr, 504, 504},
      {"Pelmora Vanta with a quoted path", {{L"Pelmora Vanta", File::kUnsignedQuoted}}, nullptr, newer, L"C:\\Apps", nullptr, 504, 504},
      {"an uninstall program that is missing is no conflict", {{L"Pelmora Antivirus", File::kMissing}}, nullptr, newer, L"C:\\Apps", nullptr, 115, 115},
      {"edition professional in any case", {}, L"pROFESSIONAL", newer, L"C:\\Apps", nullptr, 115, 115},
      {"another edition", {}, L"Essential", newer, L"C:\\Apps", nullptr, 507, 507},
      {"our key without an edition", {}, L"-", newer, L"C:\\Apps", nullptr, 115, 115},
      {"Internet Security, genuine", {{L"Norvale Internet Security", File::kSigned}}, nullptr, newer, L"C:\\Apps", nullptr, 505, 505},
      {"Internet Security, not genuine", {{L"Norvale Internet Security", File::kUnsigned}}, nullptr, newer, L"C:\\Apps", nullptr, 115, 115},
      {"Internet Security 2013, quoted", {{L"Norvale Internet Security 2013", File::kSignedQuoted}}, nullptr, newer, L"C:\\Apps", nullptr, 505, 505},
      {"lockcrate", {{L"lockcrate", File::kSigned}}, nullptr, newer, L"C:\\Apps", nullptr, 506, 506},
      {"game vault", {{L"NorvaleGameVault", File::kSigned}}, nullptr, newer, L"C:\\Apps", nullptr, 506, 506},
      {"guard alone", {{L"NorvaleGuard", File::kSigned}}, nullptr, newer, L"C:\\Apps", nullptr, 501, 501},
      {"SD alone", {{L"NorvaleSD", File::kSigned}}, nullptr, newer, L"C:\\Apps", nullptr, 502, 502},
      {"guard and SD", {{L"NorvaleGuard", File::kSigned}, {L"NorvaleSD", File::kSigned}}, nullptr, newer, L"C:\\Apps", nullptr, 503, 503},
      {"guard, not genuine", {{L"NorvaleGuard", File::kUnsigned}}, nullptr, newer, L"C:\\Apps", nullptr, 115, 115},
      {"the first product found decides", {{L"Pelmora Antivirus", File::kUnsigned}, {L"NorvaleGuard", File::kSigned}}, L"Essential", newer, L"C:\\Apps", nullptr, 504, 504},
      {"guard registered in the 64-bit view only", {{L"NorvaleGuard", File::kSigned, true}}, nullptr, newer, L"C:\\Apps", nullptr, 115, 501},
      {"equal versions pass (then the removable drive refuses)", {}, nullptr, Installed::kEqualOnRemovable, L"C:\\Apps", nullptr, 112, 112},
      {"a newer version wins over the drive", {}, nullptr, Installed::kNewerOnRemovable, L"C:\\Apps", nullptr, 115, 115},
      {"a conflict wins over an unsupported system", {{L"Pelmora Vanta", File::kUnsigned}}, nullptr, Installed::kNone, L"C:\\Apps", L"win2k", 504, 504},
      {"Windows 2000", {}, nullptr, Installed::kNone, L"C:\\Apps", L"win2k", 107, 107},
      {"Windows Server 2003", {}, nullptr, Installed::kNone, L"C:\\Apps", L"win2003", 107, 107},
      {"install folder cannot be created", {}, nullptr, Installed::kNone, L"C:\\blocker.txt\\Apps", nullptr, 109, 109},
      {"removable drive", {}, nullptr, Installed::kNone, L"R:\\Apps", nullptr, 112, 112},
      {"update on XP: the self-protection tool refuses", {}, nullptr, Installed::kEqualRefusingRelease, L"C:\\Apps", L"winxp", 114, 114},
      {"299,999,232 bytes free", {}, nullptr, Installed::kNone, L"S:\\Apps", nullptr, 111, 111},
  };
  for (const Row& row : rows) {
    // The row "the first product found decides" registers Pelmora Antivirus unsigned and
    // NorvaleGuard signed along with an Essential edition, and it expects Pelmora's 504 rather
    // than 501 or 507.
    for (const Entry& entry : row.entries) Register(entry);
    if (row.edition) {
      RegKey own;
      ASSERT_EQ(own.Create(HKEY_LOCAL_MACHINE, std::wstring(kUninstall) + L"NorvaleVantaSecurity",
                           KEY_ALL_ACCESS, RegView::k32),
                ERROR_SUCCESS);
      // The marker "-" creates the own key without an Edition value; any other text is written as
      // given, so "pROFESSIONAL" checks that case is ignored.
      if (std::wstring(row.edition) != L"-") own.WriteString(L"Edition", row.edition);
    }
    Install(row.installed);
    if (row.windows) {
      RegKey version;
      ASSERT_EQ(version.Create(HKEY_CURRENT_USER, kAppVersion, KEY_ALL_ACCESS), ERROR_SUCCESS);
      version.WriteString(L"Version", row.windows);
    }
    // The folder is quoted after /s:, as in /s:"C:\blocker.txt\Apps". An empty optional (no exit
    // code) never equals an expected code.
    std::optional<DWORD> code = RunInstaller(L"/s:\"" + std::wstring(row.folder) + L"\"");
    EXPECT_EQ(code, win64 ? row.expected64 : row.expected32) << row.what;
    // Clears this row's keys and files so that the next row starts from the same state.
    TearDown();
  }
}

// One byte... one page more than the limit passes every check and installs.
TEST_F(SilentChecks, EnoughSpaceInstalls) {
  // T: is the hard disk set up with more free space than the limit, unlike S: in the table's last
  // row, so the run gets past every check and exits with 0.
  EXPECT_EQ(RunInstaller(L"/s:T:\\Apps", 600000), 0u);
  // The installed program under the Vanta Security subfolder shows that files were really copied,
  // not only that the checks passed.
  EXPECT_NE(GetFileAttributesW(L"T:\\Apps\\Vanta Security\\VIRiziRozo.exe"), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace norvale
