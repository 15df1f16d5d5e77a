// The component installers against the stand-in product libraries, the real
// registry and the OS gates of Windows 2000 to 10.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "common/reg_key.h"
#include "common/wstr.h"
#include "install/checks/os_capability.h"
#include "install/components/component_installers.h"
#include "productlib/public_dll_helper.h"
#include "standin_record.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"

namespace norvale {
namespace {

// What the component libraries recorded; the base library's trust checks
// (every component library is vouched for before it is loaded) left out.
std::vector<std::wstring> ReadCalls() {
  std::vector<std::wstring> calls;
  // rfind at position 0 can only match at the start, so this is a starts-with test: it drops the
  // base library's lines and keeps the rest in log order.
  for (std::wstring& line : standin::ReadCalls())
    if (line.rfind(L"Devavirozir.dll\t", 0) != 0) calls.push_back(std::move(line));
  return calls;
}

// A product folder holding the stand-in component libraries where the
// product keeps them.
class ComponentFolder {
 public:
  // Each ComponentFolder lives in its own fresh temporary folder named components.
  ComponentFolder() : folder_(L"components") {
    // The product's base library vouches for the (signed) stand-ins, as it
    // does during an install.
    static const bool base_loaded = BaseLibrary().Load(test::BinFile(L"Devavirozir.dll"));
    EXPECT_TRUE(base_loaded);
    const struct {
      const wchar_t* built;
      const wchar_t* relative;
    } files[] = {{L"NorvaleAvFlt.dll", L"filemon\\NorvaleAvFlt.dll"},
                 {L"qutmload.dll", L"deepscan\\qutmload.dll"},
                 {L"bapi.dll", L"deepscan\\bapi.dll"},
                 {L"DrvUtility.dll", L"ipc\\DrvUtility.dll"},
                 {L"sbmon.dll", L"ipc\\sbmon.dll"}};
    for (const auto& f : files) {
      // operator/ joins the temporary folder and the relative path, giving for example
      // <folder>\deepscan\bapi.dll.
      std::wstring target = folder_ / f.relative;
      // Creates every missing folder on the way, such as deepscan or ipc; the result goes
      // unchecked because the copy below reports a missing folder anyway.
      SHCreateDirectoryExW(nullptr, FolderOf(target).c_str(), nullptr);
      EXPECT_TRUE(CopyFileW(test::BinFile(f.built).c_str(), target.c_str(), FALSE))
          << WideToUtf8(f.relative);
    }
  }
  const std::wstring& path() const { return folder_.path(); }

 private:
  test::TempFolder folder_;
};

// The result is ignored, so deleting a key that is already gone is fine.
void DeleteTree(HKEY root, const wchar_t* key) { RegDeleteTreeW(root, key); }

// Gives nullopt when the key cannot be opened; a missing value is left to ReadDword.
std::optional<DWORD> Dword(const wchar_t* key, const wchar_t* name) {
  RegKey k;
  if (k.Open(HKEY_LOCAL_MACHINE, key, KEY_READ) != ERROR_SUCCESS) return std::nullopt;
  return k.ReadDword(name);
}

// The raw bytes of a REG_SZ value, as the product's readers get them.
std::optional<std::wstring> RawString(const wchar_t* key, const wchar_t* name, DWORD* bytes) {
  RegKey k;
  if (k.Open(HKEY_LOCAL_MACHINE, key, KEY_READ) != ERROR_SUCCESS) return std::nullopt;
  // The buffer is zero-filled and read with one wchar_t less than its size, 1198 of 1200 bytes. So
  // at most 599 characters arrive and the last slot stays a terminator even when the stored string
  // has none.
  wchar_t buffer[600] = {};
  DWORD type = 0;
  *bytes = sizeof(buffer) - sizeof(wchar_t);
  // A failed query, including a value too long for the buffer, or any type other than REG_SZ gives
  // nullopt.
  if (RegQueryValueExW(k.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), bytes) !=
          ERROR_SUCCESS ||
      type != REG_SZ)
    return std::nullopt;
  // Built up to the first zero, so a stored terminator is not part of the result; *bytes keeps the
  // size the registry reported.
  return std::wstring(buffer);
}

void ChooseStandInAnswer(const wchar_t* library, const wchar_t* entry, DWORD answer) {
  RegKey key;
  ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, std::wstring(L"SOFTWARE\\NorvaleStandIn\\") + library,
                       KEY_SET_VALUE, RegView::k32),
            ERROR_SUCCESS);
  ASSERT_EQ(key.WriteDword(entry, answer), ERROR_SUCCESS);
}

constexpr wchar_t kFilterKey[] = L"SYSTEM\\CurrentControlSet\\Services\\NorvaleAvFlt";
constexpr wchar_t kSafemonKey[] = L"SOFTWARE\\NorvaleSafe\\safemon";
constexpr wchar_t kFirefoxAppPath[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\firefox.exe";
constexpr wchar_t kExtensionsKey[] = L"SOFTWARE\\Mozilla\\Firefox\\Extensions";

// One row of the OS gate table: three version sources that may disagree, and the two expected
// answers.
struct Gate {
  const char* name;
  DWORD major, minor;          // GetVersionExW
  DWORD rtl_major, rtl_minor;  // RtlGetVersion
  DWORD k32_major, k32_minor;  // kernel32.dll file version
  const char* service_pack;
  bool x64;
  bool driver_capable, sb_monitor_capable;
};

TEST(ComponentOsGates, WindowsVersionsOnBothWordSizes) {
  // Unmanifested programs see 6.2 on 8.1 and 10; RtlGetVersion and kernel32 tell the truth.
  const Gate gates[] = {
      {"2000", 5, 0, 5, 0, 5, 0, "Service Pack 4", false, true, false},
      {"XP SP1: service pack too old", 5, 1, 5, 1, 5, 1, "Service Pack 1", false, true, false},
      {"XP SP3", 5, 1, 5, 1, 5, 1, "Service Pack 3", false, true, true},
      {"XP SP2, case ignored", 5, 1, 5, 1, 5, 1, "service pack 2", false, true, true},
      {"2003 x86 SP2: no drivers on 5.2", 5, 2, 5, 2, 5, 2, "Service Pack 2", false, false, true},
      {"XP x64 (5.2)", 5, 2, 5, 2, 5, 2, "Service Pack 2", true, false, false},
      {"Vista x86", 6, 0, 6, 0, 6, 0, "", false, true, true},
      {"Vista x64: neither", 6, 0, 6, 0, 6, 0, "Service Pack 2", true, false, false},
      {"7 x86", 6, 1, 6, 1, 6, 1, "", false, true, true},
      {"7 x64", 6, 1, 6, 1, 6, 1, "Service Pack 1", true, true, true},
      {"8 x86", 6, 2, 6, 2, 6, 2, "", false, true, true},
      {"8 x64", 6, 2, 6, 2, 6, 2, "", true, true, true},
      {"8.1 x86", 6, 2, 6, 3, 6, 3, "", false, true, true},
      {"8.1 x64", 6, 2, 6, 3, 6, 3, "", true, true, true},
      {"10 x86", 6, 2, 10, 0, 10, 0, "", false, true, true},
      {"10 x64", 6, 2, 10, 0, 10, 0, "", true, true, true},
  };
  // Each row starts from a default-constructed OsFacts and sets the fields the table models.
  for (const Gate& g : gates) {
    OsFacts facts;
    facts.major = g.major;
    facts.minor = g.minor;
    facts.rtl_major = g.rtl_major;
    facts.rtl_minor = g.rtl_minor;
    // MAKELONG puts the major version in the high word, so 6.1 gives 0x00060001.
    facts.kernel32_ms = MAKELONG(g.k32_minor, g.k32_major);
    // Copies at most sizeof(csd_version) minus one characters and terminates; the XP SP2 row
    // checks that the service pack text is matched in any case.
    lstrcpynA(facts.csd_version, g.service_pack, sizeof(facts.csd_version));
    facts.native_arch = g.x64 ? PROCESSOR_ARCHITECTURE_AMD64 : PROCESSOR_ARCHITECTURE_INTEL;
    // wow64 follows x64, modelling a 32-bit installer on 64-bit Windows.
    facts.wow64 = g.x64;
    // The 8.1 and 10 rows keep 6.2 in major and minor and differ from the 8 rows only in the
    // RtlGetVersion and kernel32 fields, yet expect the same answers.
    EXPECT_EQ(IsDriverCapableOs(facts), g.driver_capable) << g.name;
    EXPECT_EQ(IsSbMonitorCapableOs(facts), g.sb_monitor_capable) << g.name;
  }
}

TEST(ComponentPaths, FolderJoinedOnceAndWithinMaxPath) {
  const std::wstring rel = L"ipc\\DrvUtility.dll";  // 18 characters
  // With or without a trailing backslash the folder gets one separator; an empty folder gives an
  // empty path.
  EXPECT_EQ(ComponentPath(L"C:\\P", rel), L"C:\\P\\ipc\\DrvUtility.dll");
  EXPECT_EQ(ComponentPath(L"C:\\P\\", rel), L"C:\\P\\ipc\\DrvUtility.dll");
  EXPECT_EQ(ComponentPath(L"", rel), L"");
  // 241 characters with the backslash: 259 in all, the longest that fits.
  std::wstring longest = L"C:\\" + std::wstring(237, L'a') + L"\\";
  ASSERT_EQ(longest.size(), 241u);
  EXPECT_EQ(ComponentPath(longest, rel).size(), 259u);
  EXPECT_EQ(ComponentPath(longest + L"b\\", rel), L"");
  // The filter library's longer name gets the same rule: no path past 259.
  EXPECT_EQ(ComponentPath(longest, L"filemon\\NorvaleAvFlt.dll"), L"");
  // Holds when InstallDriverSet fails on the overlong folder, or when the running system is not
  // driver capable at all.
  EXPECT_FALSE(InstallDriverSet(longest + L"b\\", 5) && IsDriverCapableOs());
}

class ComponentStepsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standin::ClearCalls();
    DeleteTree(HKEY_LOCAL_MACHINE, kFilterKey);
    DeleteTree(HKEY_LOCAL_MACHINE, kSafemonKey);
    DeleteTree(HKEY_LOCAL_MACHINE, kFirefoxAppPath);
    DeleteTree(HKEY_LOCAL_MACHINE, kExtensionsKey);
    DeleteTree(HKEY_LOCAL_MACHINE, L"SOFTWARE\\NorvaleStandIn");
  }
  ComponentFolder product_;
};

// Every step on the running Windows (64-bit Windows 7 by default, 32-bit in
// the second prefix): each library entered once with its arguments.
TEST_F(ComponentStepsTest, EachLibraryEnteredOnceOnTheRunningWindows) {
  const std::wstring& folder = product_.path();
  const bool x64 = IsWindows64();
  // The steps run in this order because ReadCalls keeps the log's order and is compared with want
  // as a whole.
  EXPECT_TRUE(SetupDeepScanLoader(folder)) << "skipped on 64-bit, done on 32-bit";
  EXPECT_TRUE(SetupDeepScanApi(folder));
  EXPECT_TRUE(InstallDriverSet(folder, 5));
  EXPECT_TRUE(InstallDriverSet(folder, 6));
  EXPECT_TRUE(InstallSbMonitor(folder));
  // Returns false yet still enters the filter library, as the last line of want shows.
  EXPECT_FALSE(InstallFilterDriver(folder)) << "no filter service key";

  std::vector<std::wstring> want;
  // On 64-bit the deep scan loader step succeeds without entering qutmload.dll.
  if (!x64) want.push_back(L"qutmload.dll\tSetupInstall");
  want.push_back(L"bapi.dll\tSetupInstall");
  want.push_back(L"DrvUtility.dll\tInstallDrivers\t5");
  want.push_back(L"DrvUtility.dll\tInstallDrivers\t6");
  // The monitor library's entry point depends on the word size of Windows.
  want.push_back(x64 ? L"sbmon.dll\tInstallEx64" : L"sbmon.dll\tInstallEx32");
  want.push_back(L"NorvaleAvFlt.dll\tInstall\t0");
  EXPECT_EQ(ReadCalls(), want);
  // The filter ran, but without its service key nothing was created.
  RegKey filter;
  EXPECT_NE(filter.Open(HKEY_LOCAL_MACHINE, kFilterKey, KEY_READ), ERROR_SUCCESS);
}

TEST_F(ComponentStepsTest, AnswersAndMissingLibrariesGiveFalseWithoutStopping) {
  const std::wstring& folder = product_.path();
  // Each chosen entry point answers 0; only the driver step turns that answer into false.
  ChooseStandInAnswer(L"DrvUtility.dll", L"InstallDrivers", 0);
  ChooseStandInAnswer(L"sbmon.dll", IsWindows64() ? L"InstallEx64" : L"InstallEx32", 0);
  ChooseStandInAnswer(L"bapi.dll", L"SetupInstall", 0);
  EXPECT_FALSE(InstallDriverSet(folder, 5)) << "the library did not install the drivers";
  EXPECT_TRUE(InstallSbMonitor(folder)) << "the monitor's answer is not the step's";
  EXPECT_TRUE(SetupDeepScanApi(folder)) << "the API's answer is not the step's";

  // In a folder without the libraries the driver set and the API step fail, while the monitor step
  // still reports true.
  test::TempFolder empty(L"no-components");
  EXPECT_FALSE(InstallDriverSet(empty.path(), 6));
  EXPECT_FALSE(SetupDeepScanApi(empty.path()));
  EXPECT_TRUE(InstallSbMonitor(empty.path())) << "true whatever the library did";
}

TEST_F(ComponentStepsTest, FilterServiceKeptFromAPendingRemoval) {
  struct Case {
    const char* name;
    bool delete_flag;
  } cases[] = {{"marked for deletion", true}, {"not marked", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegKey service;
    ASSERT_EQ(service.Create(HKEY_LOCAL_MACHINE, kFilterKey, KEY_SET_VALUE), ERROR_SUCCESS);
    // Start is 4 before the step, so reading 3 afterwards shows that the step rewrote it.
    service.WriteDword(L"Start", 4);
    if (c.delete_flag) service.WriteDword(L"DeleteFlag", 1);
    service.Close();
    // Without a DeleteFlag there is nothing to delete or read: false, but Start is set.
    EXPECT_EQ(InstallFilterDriver(product_.path()), c.delete_flag);
    // Both cases end with Start 3 and no DeleteFlag value; only the return value depends on
    // whether DeleteFlag existed.
    EXPECT_EQ(Dword(kFilterKey, L"Start"), std::optional<DWORD>(3));
    EXPECT_EQ(Dword(kFilterKey, L"DeleteFlag"), std::nullopt);
    // Removed so that the next case creates the key afresh.
    DeleteTree(HKEY_LOCAL_MACHINE, kFilterKey);
  }
}

TEST_F(ComponentStepsTest, SandboxDefaultsKeepExistingChoices) {
  RegKey safemon;
  ASSERT_EQ(safemon.Create(HKEY_LOCAL_MACHINE, kSafemonKey, KEY_SET_VALUE), ERROR_SUCCESS);
  // An existing SB_State of 0 is a choice the step leaves alone.
  ASSERT_EQ(safemon.WriteDword(L"SB_State", 0), ERROR_SUCCESS);
  safemon.Close();
  EXPECT_TRUE(InstallSbMonitor(product_.path()));
  EXPECT_EQ(Dword(kSafemonKey, L"SB_State"), std::optional<DWORD>(0)) << "kept";
  // The values missing from the key are written with their defaults, 0 and 1.
  EXPECT_EQ(Dword(kSafemonKey, L"SB_Entry_Known"), std::optional<DWORD>(0));
  EXPECT_EQ(Dword(kSafemonKey, L"SB_RightMenu"), std::optional<DWORD>(1));

  DeleteTree(HKEY_LOCAL_MACHINE, kSafemonKey);
  EXPECT_TRUE(InstallSbMonitor(product_.path()));
  EXPECT_EQ(Dword(kSafemonKey, L"SB_State"), std::optional<DWORD>(1)) << "missing becomes 1";
}

TEST_F(ComponentStepsTest, SoftwareManagerServicePath) {
  // The folder has no trailing backslash, and the expected ImagePath shows exactly one separator
  // before SoftMgr.
  ASSERT_TRUE(RegisterSoftMgrService(L"C:\\Apps\\Vanta Security"));
  DWORD bytes = 0;
  // Registry key names ignore case, so this differently cased path reads the key the step wrote.
  auto image = RawString(L"Software\\Norvalesafe\\Norvalekrnlsvc\\softmgrs", L"ImagePath", &bytes);
  const std::wstring want = L"C:\\Apps\\Vanta Security\\SoftMgr\\NorvaleSoftMgrS.dll";
  // Wine's registry adds the terminator itself, so the length is not checked here.
  EXPECT_EQ(image, std::optional<std::wstring>(want));
}

TEST_F(ComponentStepsTest, FirefoxProtectionOnlyWithFirefox) {
  const std::wstring folder = L"C:\\Apps\\Vanta Security\\";
  struct Case {
    const char* name;
    const wchar_t* app_path;  // null: no App Paths key
    bool written;
  } cases[] = {{"no Firefox", nullptr, false},
               {"empty App Paths entry", L"", false},
               {"Firefox installed", L"C:\\Program Files\\Mozilla Firefox\\firefox.exe", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteTree(HKEY_LOCAL_MACHINE, kFirefoxAppPath);
    DeleteTree(HKEY_LOCAL_MACHINE, kExtensionsKey);
    if (c.app_path) {
      RegKey app;
      ASSERT_EQ(app.Create(HKEY_LOCAL_MACHINE, kFirefoxAppPath, KEY_SET_VALUE), ERROR_SUCCESS);
      // An empty value of zero size: RegSetValueExW with no data at all.
      if (*c.app_path)
        app.WriteString(nullptr, c.app_path);
      else
        RegSetValueExW(app.get(), nullptr, 0, REG_SZ, nullptr, 0);
    }
    // A value of zero size counts as no Firefox: only a non-empty App Paths entry makes the step
    // write anything.
    EXPECT_EQ(RegisterFirefoxProtection(folder), c.written);
    DWORD bytes = 0;
    // The extension id names the value; nullopt means nothing was written.
    auto value = RawString(kExtensionsKey, kWebProtectionExtensionId, &bytes);
    if (c.written) {
      EXPECT_EQ(value, std::optional<std::wstring>(folder + L"safemon\\webprotection_firefox"));
      // Status 1 and countdown 2 are written next to the extension value.
      EXPECT_EQ(Dword(L"SOFTWARE\\NorvaleVantaSecurity\\Firefox", L"nptswp_status"),
                std::optional<DWORD>(1));
      EXPECT_EQ(Dword(L"SOFTWARE\\NorvaleVantaSecurity\\Firefox", L"nptswp_countdown"),
                std::optional<DWORD>(2));
    } else {
      EXPECT_EQ(value, std::nullopt);
    }
  }
}

TEST(WebShield, FolderOfTheFirstProfile) {
  test::TempFolder app_data(L"appdata");
  // profiles.ini is looked up in Mozilla\Firefox below the given application data folder.
  std::wstring firefox = app_data / L"Mozilla\\Firefox";
  SHCreateDirectoryExW(nullptr, firefox.c_str(), nullptr);
  const std::wstring base = app_data.path() + L"\\Mozilla\\Firefox\\";
  EXPECT_EQ(WebShieldFolderIn(app_data.path()), L"") << "no profiles.ini: no profile folder";
  // Profile1 is written before Profile0, so the answer coming from Profile0 shows that the section
  // name decides, not the file's order; the forward slash comes back as a backslash.
  WritePrivateProfileStringW(L"Profile1", L"Path", L"Profiles/other.second",
                             (firefox + L"\\profiles.ini").c_str());
  WritePrivateProfileStringW(L"Profile0", L"Path", L"Profiles/abc.default",
                             (firefox + L"\\profiles.ini").c_str());
  EXPECT_EQ(WebShieldFolderIn(app_data.path()),
            base + L"Profiles\\abc.default\\extensions\\" + kWebShieldExtensionId);
}

// profiles.ini is the user's own file and the deletion runs elevated: only a
// folder below the browser's profiles folder counts.
TEST(WebShield, ProfileFolderStaysBelowTheBrowsersFolder) {
  // Each case's result is compared with ff plus want, and a null want stands for an empty result.
  const std::wstring ff = L"C:\\users\\u\\AppData\\Roaming\\Mozilla\\Firefox";
  const struct {
    const wchar_t* path;
    const wchar_t* want;  // below ff, or empty: refused
    const char* why;
  } cases[] = {
      {L"Profiles/abc.default", L"\\Profiles\\abc.default", "relative, as the browser writes it"},
      {L"Profiles\\.\\abc", L"\\Profiles\\.\\abc", "a dot stays where it is"},
      {L"../../../../../Windows", nullptr, "climbing"},
      {L"Profiles/../../Thunderbird", nullptr, "climbing out after going in"},
      {L"Profiles/.. /x", nullptr, "Windows drops trailing blanks: still climbing"},
      {L"C:\\Windows\\System32", nullptr, "absolute outside"},
      {L"\\\\server\\share\\p", nullptr, "network path"},
      {L"\\Windows", nullptr, "rooted"},
      {L"C:\\users\\u\\AppData\\Roaming\\Mozilla\\Firefox\\Profiles\\x", L"\\Profiles\\x",
       "absolute below the browser's folder"},
      {L"C:\\users\\u\\AppData\\Roaming\\Mozilla\\FirefoxOther\\x", nullptr,
       "a sibling whose name starts alike"},
      {L"C:\\users\\u\\AppData\\Roaming\\Mozilla\\Firefox\\..\\x", nullptr, "absolute, climbing"},
      {L"Profiles:stream", nullptr, "a stream"},
      {L"", nullptr, "empty"},
  };
  for (const auto& c : cases) {
    std::wstring want = c.want ? ff + c.want : L"";
    EXPECT_EQ(WebShieldProfileFolder(ff, c.path), want) << c.why;
  }
}

}  // namespace
}  // namespace norvale
