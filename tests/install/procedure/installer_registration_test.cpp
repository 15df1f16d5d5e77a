// Installer.exe end to end, registration: a fresh silent install leaves a
// product that Windows knows and that runs, and an update rewrites what
// belongs to the install while keeping what belongs to the user.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/os_facts.h"
#include "common/reg_key.h"
#include "common/result_codes.h"
#include "common/unique_handle.h"
#include "common/wstr.h"
#include "install/procedure/test_support.h"
#include "standin_record.h"
#include "support/run_program.h"
#include "support/test_paths.h"

namespace norvale {
namespace {

constexpr DWORD kRunLimitMs = 240000;
// Limit in milliseconds handed to each RunInstaller call.
const std::wstring kInstall = L"C:\\Apps\\Vanta Security";
// Ends with a backslash so that a program name appended to it, such as "VIRiziRozo.exe", forms
// that program's App Paths subkey.
constexpr wchar_t kAppPaths[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
constexpr wchar_t kUninstall[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NorvaleVantaSecurity";
constexpr wchar_t kUserProfile[] = L"software\\NorvaleVantaSecurity\\UserProfile";
constexpr wchar_t kProtection[] = L"software\\NorvaleVantaSecurity\\ActiveProtection";
constexpr wchar_t kFilemon[] = L"software\\Norvalesafe\\filemon";
// Its last part is the service name that ServiceState and ChangeStartToDemand open through the
// service manager.
constexpr wchar_t kServiceKey[] = L"SYSTEM\\CurrentControlSet\\Services\\RIDezidaVuzizir";
constexpr wchar_t kClassKey[] = L"CLSID\\{086F171D-5ED1-4ED2-B736-CFF3AD6A128E}";
constexpr wchar_t kHandlerKey[] = L"Directory\\shellex\\ContextMenuHandlers\\SDNorvale";
// The English texts of the configuration (the prefix's UI language).
constexpr wchar_t kMenuFolder[] = L"Norvale Security Center\\Norvale Vanta Security";
constexpr wchar_t kMainLink[] = L"Norvale Vanta Security.lnk";
constexpr wchar_t kUninstallLink[] = L"Uninstall.lnk";

bool Is64BitWindows() { return CurrentOsFacts().Is64BitWindows(); }

// One registry value as Windows holds it.
struct Value {
  DWORD type = 0;
  std::string bytes;
  // A value that could not be read keeps type 0, so type 0 stands for absent.
  bool present() const { return type != 0; }
  // Reads the bytes as UTF-16 and drops every trailing NUL, so a string stored with or without its
  // terminator reads the same, and an odd last byte is ignored. Example: the 6 bytes of "a", "b"
  // and NUL give L"ab".
  std::wstring text() const {
    std::wstring s(bytes.size() / 2, L'\0');
    memcpy(s.data(), bytes.data(), s.size() * 2);
    while (!s.empty() && s.back() == L'\0') s.pop_back();
    return s;
  }
  // Data that is not exactly 4 bytes reads as 0.
  DWORD dword() const {
    DWORD v = 0;
    if (bytes.size() == 4) memcpy(&v, bytes.data(), 4);
    return v;
  }
};

// Two queries: the first learns the type and size, the second fills the buffer. A key that cannot
// be opened or a missing value gives a Value of type 0.
Value Read(HKEY root, const std::wstring& subkey, const wchar_t* name, RegView view) {
  Value value;
  RegKey key;
  if (key.Open(root, subkey, KEY_QUERY_VALUE, view) != ERROR_SUCCESS) return value;
  DWORD size = 0;
  // On failure an empty Value is returned, discarding anything the failed query wrote into
  // `value`.
  if (RegQueryValueExW(key.get(), name, nullptr, &value.type, nullptr, &size) != ERROR_SUCCESS)
    return {};
  value.bytes.resize(size);
  RegQueryValueExW(key.get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(value.bytes.data()),
                   &size);
  return value;
}

// The raw UTF-16 bytes of the text without its terminator: L"ab" becomes 4 bytes. This is why
// ExpectRows compares text rather than bytes.
std::string Sz(const std::wstring& text) {
  return std::string(reinterpret_cast<const char*>(text.c_str()), text.size() * sizeof(wchar_t));
}
// The DWORD's 4 bytes in memory order, the layout REG_DWORD data has on Windows.
std::string Dw(DWORD v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// One expected registry value: where to read it, in which view, and the type and bytes it must
// have.
struct Row {
  HKEY root;
  std::wstring subkey;
  const wchar_t* name;
  RegView view;
  DWORD type;  // 0: must be absent
  std::string bytes;
};

// Each row is read and its type checked. For type 0 that check alone asserts absence, and content
// is compared only for REG_SZ and REG_DWORD.
void ExpectRows(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    // Names the key and value in any failure, with "(default)" when the row targets the key's
    // unnamed value.
    SCOPED_TRACE(WideToUtf8(row.subkey + L" : " + (row.name ? row.name : L"(default)")));
    Value value = Read(row.root, row.subkey, row.name, row.view);
    EXPECT_EQ(value.type, row.type);
    // Windows counts a string's terminator in when the writer left it out
    // and it follows in memory: compare what the value says.
    Value want{row.type, row.bytes};
    if (row.type == REG_SZ) {
      EXPECT_EQ(value.text(), want.text());
    }
    if (row.type == REG_DWORD) {
      EXPECT_EQ(value.dword(), want.dword());
    }
  }
}

std::wstring TrayProgram() {
  const OsFacts& os = CurrentOsFacts();
  // Picks the tray program by OS version, and both parts must exceed their bounds. Version 6.2
  // gives NorvaleTray.exe, while 6.1 and 10.0 both give RURavuZuze.exe.
  return os.major > 5 && os.minor > 1 ? L"NorvaleTray.exe" : L"RURavuZuze.exe";
}

// Everything a fresh install registers with protection mode 1; `user` adds
// the values an update must keep.
std::vector<Row> InstallRows() {
  const RegView v32 = RegView::k32;
  // On 64-bit Windows the shell extension's keys under HKEY_CLASSES_ROOT are checked in the 64-bit
  // view, where the row expects MenuEx64.dll.
  const RegView shell_view = Is64BitWindows() ? RegView::k64 : RegView::kDefault;
  const std::wstring menu_dll = kInstall + (Is64BitWindows() ? L"\\MenuEx64.dll" : L"\\MenuEx.dll");
  // The App Paths, Run and uninstall values are read in the 32-bit view. The service Start value 2
  // is the auto-start type. The last row expects "i18n" to be absent on 64-bit Windows and a DWORD
  // 1 on 32-bit.
  std::vector<Row> rows = {
      {HKEY_LOCAL_MACHINE, std::wstring(kAppPaths) + L"VIRiziRozo.exe", nullptr, v32, REG_SZ,
       Sz(kInstall + L"\\VIRiziRozo.exe")},
      {HKEY_LOCAL_MACHINE, std::wstring(kAppPaths) + L"VIRiziRozo.exe", L"Path", v32, REG_SZ,
       Sz(kInstall)},
      {HKEY_LOCAL_MACHINE, std::wstring(kAppPaths) + L"RURavuZuze.exe", nullptr, v32, REG_SZ,
       Sz(kInstall + L"\\safemon\\RURavuZuze.exe")},
      {HKEY_LOCAL_MACHINE, std::wstring(kAppPaths) + L"RURavuZuze.exe", L"Path", v32, REG_SZ,
       Sz(kInstall)},
      {HKEY_LOCAL_MACHINE, std::wstring(kAppPaths) + L"Norvalesafe.exe", nullptr, v32, REG_SZ,
       Sz(kInstall + L"\\VIRiziRozo.exe")},
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", L"RURavuZuze",
       v32, REG_SZ, Sz(L"\"" + kInstall + L"\\safemon\\" + TrayProgram() + L"\" /start")},
      {HKEY_LOCAL_MACHINE, kUninstall, L"Edition", v32, REG_SZ, Sz(L"Professional")},
      {HKEY_LOCAL_MACHINE, kUninstall, L"DisplayIcon", v32, REG_SZ,
       Sz(kInstall + L"\\VIRiziRozo.exe")},
      {HKEY_LOCAL_MACHINE, kUninstall, L"UninstallString", v32, REG_SZ,
       Sz(L"\"" + kInstall + L"\\Uninstall.exe\"")},
      {HKEY_LOCAL_MACHINE, kUninstall, L"DisplayName", v32, REG_SZ,
       Sz(L"Norvale Vanta Security")},
      {HKEY_LOCAL_MACHINE, kUninstall, L"InstallLocation", v32, REG_SZ, Sz(kInstall)},
      {HKEY_LOCAL_MACHINE, kUninstall, L"Publisher", v32, REG_SZ,
       Sz(L"Norvale Security Center")},
      {HKEY_LOCAL_MACHINE, kUninstall, L"EstimatedSize", v32, REG_DWORD, Dw(102400)},
      {HKEY_LOCAL_MACHINE, kUserProfile, L"MaskFlags", v32, REG_DWORD, Dw(1)},
      {HKEY_LOCAL_MACHINE, kServiceKey, L"Start", RegView::kDefault, REG_DWORD, Dw(2)},
      {HKEY_CLASSES_ROOT, kHandlerKey, nullptr, shell_view, REG_SZ,
       Sz(L"{086F171D-5ED1-4ED2-B736-CFF3AD6A128E}")},
      {HKEY_CLASSES_ROOT, std::wstring(kClassKey) + L"\\InprocServer32", nullptr, shell_view,
       REG_SZ, Sz(menu_dll)},
      {HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\services\\NorvaleSelfProtection", L"i18n",
       RegView::kDefault, Is64BitWindows() ? 0u : static_cast<DWORD>(REG_DWORD), Dw(1)},
  };
  return rows;
}

// The values of the user's choices a fresh install with "/pmode:1" makes.
std::vector<Row> ChoiceRows(DWORD mode, DWORD av, DWORD menu_scan) {
  const RegView v32 = RegView::k32;
  return {
      {HKEY_LOCAL_MACHINE, kProtection, L"Mode", v32, REG_DWORD, Dw(mode)},
      {HKEY_LOCAL_MACHINE, kFilemon, L"AVEnable", v32, REG_DWORD, Dw(av)},
      {HKEY_LOCAL_MACHINE, kFilemon, L"AVReadProtectEnable", v32, REG_DWORD, Dw(av)},
      {HKEY_LOCAL_MACHINE, kFilemon, L"AVWriteProtectEnable", v32, REG_DWORD, Dw(av)},
      {HKEY_LOCAL_MACHINE, kFilemon, L"Level", v32, REG_DWORD, Dw(1)},
      {HKEY_LOCAL_MACHINE, kUserProfile, L"MenuScan", v32, REG_DWORD, Dw(menu_scan)},
  };
}

// regsvr32 is not waited for: the extension's keys appear a little later.
void WaitForContextMenu() {
  const RegView view = Is64BitWindows() ? RegView::k64 : RegView::kDefault;
  // Polls up to 200 times at 100 ms, about 20 seconds, and returns quietly on timeout. The
  // ExpectRows that follows then reports the missing keys.
  for (int i = 0; i < 200; ++i) {
    if (Read(HKEY_CLASSES_ROOT, std::wstring(kClassKey) + L"\\InprocServer32", nullptr, view)
            .present())
      return;
    Sleep(100);
  }
}

// On failure the buffer stays zeroed, so the result is an empty path and later checks on it fail.
std::wstring SpecialFolder(int csidl) {
  wchar_t path[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
  return path;
}

struct Link {
  std::wstring target, folder;
};
// Loads a .lnk through the shell's link object and returns its target and working folder. It
// returns nullopt when the object cannot be made or the file cannot be loaded. COM must be
// initialized first, as SetUpTestSuite does.
std::optional<Link> ResolveLink(const std::wstring& link) {
  IShellLinkW* shell_link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&shell_link))))
    return std::nullopt;
  std::optional<Link> result;
  IPersistFile* file = nullptr;
  if (SUCCEEDED(shell_link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    if (SUCCEEDED(file->Load(link.c_str(), STGM_READ))) {
      wchar_t target[MAX_PATH] = {}, folder[MAX_PATH] = {};
      shell_link->GetPath(target, MAX_PATH, nullptr, 0);
      shell_link->GetWorkingDirectory(folder, MAX_PATH);
      result = Link{target, folder};
    }
    file->Release();
  }
  shell_link->Release();
  return result;
}

// The two Start menu links and the desktop link must point into the install folder and start
// there. Paths are compared without regard to case.
void ExpectShortcuts() {
  const std::wstring menu = JoinPath(SpecialFolder(CSIDL_COMMON_PROGRAMS), kMenuFolder);
  const std::wstring desktop = SpecialFolder(CSIDL_COMMON_DESKTOPDIRECTORY);
  struct {
    std::wstring link, target;
  } links[] = {
      {JoinPath(menu, kMainLink), kInstall + L"\\VIRiziRozo.exe"},
      {JoinPath(menu, kUninstallLink), kInstall + L"\\Uninstall.exe"},
      {JoinPath(desktop, kMainLink), kInstall + L"\\VIRiziRozo.exe"},
  };
  for (const auto& l : links) {
    SCOPED_TRACE(WideToUtf8(l.link));
    std::optional<Link> resolved = ResolveLink(l.link);
    // A missing link ends this function, so later links in the list are not checked in that call.
    ASSERT_TRUE(resolved.has_value());
    EXPECT_TRUE(EqualsNoCase(resolved->target, l.target)) << WideToUtf8(resolved->target);
    EXPECT_TRUE(EqualsNoCase(resolved->folder, kInstall)) << WideToUtf8(resolved->folder);
  }
}

// Returns the service's current state, or 0 when the manager, the service or the query cannot be
// had. 0 is no service state, so a check for SERVICE_RUNNING then fails.
DWORD ServiceState() {
  UniqueService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  UniqueService service(
      manager ? OpenServiceW(manager.get(), L"RIDezidaVuzizir", SERVICE_QUERY_STATUS) : nullptr);
  SERVICE_STATUS status = {};
  return service && QueryServiceStatus(service.get(), &status) ? status.dwCurrentState : 0;
}

// Changes only the start type, to demand, and leaves every other setting. The update must put
// Start back to 2, as InstallRows expects.
bool ChangeStartToDemand() {
  UniqueService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  UniqueService service(
      manager ? OpenServiceW(manager.get(), L"RIDezidaVuzizir", SERVICE_CHANGE_CONFIG) : nullptr);
  return service && ChangeServiceConfigW(service.get(), SERVICE_NO_CHANGE, SERVICE_DEMAND_START,
                                         SERVICE_NO_CHANGE, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr);
}

void ExpectServiceRunningFromTheInstall() {
  Value image = Read(HKEY_LOCAL_MACHINE, kServiceKey, L"ImagePath", RegView::kDefault);
  // A lowercase substring search, so quotes or arguments around the path in ImagePath still pass.
  EXPECT_NE(ToLower(image.text()).find(ToLower(kInstall + L"\\safemon\\RIDezidaVuzizir.exe")),
            std::wstring::npos)
      << WideToUtf8(image.text());
  EXPECT_EQ(ServiceState(), static_cast<DWORD>(SERVICE_RUNNING));
}

std::vector<std::wstring> SectionNames(const std::wstring& file) {
  // The call fills a list of NUL-terminated names ended by an empty one and returns the count of
  // characters written. The loop stops at that count or at the empty name.
  std::vector<wchar_t> buffer(1 << 20);
  DWORD n = GetPrivateProfileSectionNamesW(buffer.data(), static_cast<DWORD>(buffer.size()),
                                           file.c_str());
  std::vector<std::wstring> names;
  for (const wchar_t* p = buffer.data(); p < buffer.data() + n && *p; p += wcslen(p) + 1)
    names.push_back(p);
  return names;
}

// "<missing>" comes back for an absent key, which tells it apart from a key set to an empty value.
// Longer values are cut to 1023 characters.
std::wstring Profile(const std::wstring& file, const std::wstring& section, const wchar_t* key) {
  wchar_t value[1024] = {};
  GetPrivateProfileStringW(section.c_str(), key, L"<missing>", value, 1024, file.c_str());
  return value;
}

std::optional<std::wstring> FileVersion(const std::wstring& path) {
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
  if (size == 0) return std::nullopt;
  std::vector<BYTE> block(size);
  VS_FIXEDFILEINFO* info = nullptr;
  UINT len = 0;
  if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data()) ||
      !VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &len) || !info)
    return std::nullopt;
  return FormatW(L"%u.%u.%u.%u", HIWORD(info->dwFileVersionMS), LOWORD(info->dwFileVersionMS),
                 HIWORD(info->dwFileVersionLS), LOWORD(info->dwFileVersionLS));
}

// 312 sections, each with "ver" and a "path" to an installed file whose
// version resource (where it has one) says the same; no "md5".
void ExpectUpdateConfig(const std::wstring& file) {
  std::vector<std::wstring> sections = SectionNames(file);
  EXPECT_EQ(sections.size(), 312u);
  // Stops here on an empty list, since the next line reads sections[0].
  ASSERT_FALSE(sections.empty());
  EXPECT_EQ(sections[0], L"iniopt");
  EXPECT_EQ(Profile(file, L"iniopt", L"ver"), L"2");
  int images = 0;
  for (const std::wstring& section : sections) {
    SCOPED_TRACE(WideToUtf8(section));
    EXPECT_EQ(Profile(file, section, L"md5"), L"<missing>");
    if (section == L"iniopt") continue;
    std::wstring path = Profile(file, section, L"path");
    // A missing path makes GetFileAttributesW return INVALID_FILE_ATTRIBUTES, which has all bits
    // set. So this check fails for a missing file as well as for a folder.
    EXPECT_EQ(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u) << WideToUtf8(path);
    std::optional<std::wstring> version = FileVersion(path);
    // Files without a version resource are not compared. `images` counts the ones that are, and
    // there must be at least 21.
    if (version) {
      ++images;
      EXPECT_EQ(Profile(file, section, L"ver"), *version);
    }
  }
  EXPECT_GT(images, 20);
}

void WaitForCalls(const wchar_t* library, const wchar_t* entry, size_t count) {
  // Polls the recorded calls for up to about 10 seconds and returns either way, so callers check
  // the count themselves.
  for (int i = 0; i < 100 && standin::ReadCallsOf(library, entry).size() < count; ++i) Sleep(100);
}

// A tool starts the uninstall entry's command as Windows does, the value as
// the whole command line. With a program planted at the first word of the
// install folder's path ("C:\Apps\Vanta.exe"), the uninstaller itself must
// start: each start is made suspended, its image read, and ended unrun.
void ExpectUninstallCommandStartsTheUninstaller() {
  // A copy of the test's own program, so that something really exists at the path an unquoted
  // command would try first.
  const std::wstring planted = L"C:\\Apps\\Vanta.exe";
  ASSERT_TRUE(CopyFileW(test::OwnExe().c_str(), planted.c_str(), FALSE));
  const std::wstring command = Read(HKEY_LOCAL_MACHINE, kUninstall, L"UninstallString",
                                    RegView::k32).text();
  int count = 0;
  // The value must parse as a single quoted word that names Uninstall.exe in full.
  LPWSTR* words = CommandLineToArgvW(command.c_str(), &count);
  ASSERT_NE(words, nullptr);
  EXPECT_EQ(count, 1);
  EXPECT_TRUE(EqualsNoCase(words[0], kInstall + L"\\Uninstall.exe")) << WideToUtf8(words[0]);
  LocalFree(words);
  // A writable copy, since CreateProcessW may change the command-line buffer it is given.
  std::wstring line = command;
  STARTUPINFOW startup = {sizeof(startup)};
  PROCESS_INFORMATION process = {};
  // No application name is given, so Windows splits the line itself, as it does for the uninstall
  // entry. The process is started suspended, so none of the started program runs.
  ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                             nullptr, nullptr, &startup, &process));
  UniqueHandle process_handle(process.hProcess), thread(process.hThread);
  wchar_t image[MAX_PATH] = {};
  DWORD size = MAX_PATH;
  // The image name is taken before the process is ended. The planted program is deleted before any
  // assertion can leave this function early.
  const bool named = QueryFullProcessImageNameW(process.hProcess, 0, image, &size);
  TerminateProcess(process.hProcess, 1);
  WaitForSingleObject(process.hProcess, 10000);
  DeleteFileW(planted.c_str());
  ASSERT_TRUE(named);
  EXPECT_TRUE(EqualsNoCase(image, kInstall + L"\\Uninstall.exe")) << WideToUtf8(image);
}

class InstallerRegistrationTest : public ::testing::Test {
 protected:
  // Initializes COM for the whole suite, which ResolveLink's shell link object needs.
  static void SetUpTestSuite() { CoInitialize(nullptr); }
  static void TearDownTestSuite() { CoUninitialize(); }
};

TEST_F(InstallerRegistrationTest, FreshInstallThenUpdate) {
  // Recorded calls are cleared so that the counts below belong to this install only.
  standin::ClearCalls();
  // A fresh silent install with protection mode 1 into C:\Apps\, the folder kInstall lies under.
  auto code = test::RunInstaller(L"/pmode:1 /show /s:\"C:\\Apps\\\"", kRunLimitMs);
  ASSERT_TRUE(code.has_value());
  ASSERT_EQ(*code, static_cast<DWORD>(kResultOk));

  WaitForContextMenu();
  ExpectRows(InstallRows());
  ExpectRows(ChoiceRows(1, 0, 1));
  ExpectUninstallCommandStartsTheUninstaller();
  Value date = Read(HKEY_LOCAL_MACHINE, kUserProfile, L"InstallDate", RegView::k32);
  EXPECT_EQ(date.type, static_cast<DWORD>(REG_SZ));
  // _wtoi64 gives 0 for text that is not a number, so this also requires InstallDate to be
  // numeric.
  EXPECT_GT(_wtoi64(date.text().c_str()), 1700000000);
  ExpectShortcuts();
  ExpectServiceRunningFromTheInstall();
  ExpectUpdateConfig(kInstall + L"\\updatecfg.ini");
  // The main program's start is recorded some time after the installer exits, so the test waits
  // for it before counting. It must come exactly once, with /install on its command line.
  WaitForCalls(L"VIRiziRozo.exe", L"run", 1);
  auto started = standin::ReadCallsOf(L"VIRiziRozo.exe", L"run");
  ASSERT_EQ(started.size(), 1u);
  EXPECT_NE(started[0].find(L"/install"), std::wstring::npos);
  EXPECT_EQ(standin::ReadCallsOf(L"SomProxy.dll", L"Install").size(), 1u);

  // The user's choices change; what the install owns is spoiled.
  const RegView v32 = RegView::k32;
  {
    RegKey key;
    ASSERT_EQ(key.Open(HKEY_LOCAL_MACHINE, kUserProfile, KEY_SET_VALUE, v32), ERROR_SUCCESS);
    // InstallDate, MenuScan, Mode and the AV switches belong to the user and must survive the
    // update. The App Paths default and the Run value below belong to the install and must be
    // restored.
    key.WriteString(L"InstallDate", L"1234");
    key.WriteDword(L"MenuScan", 0);
    ASSERT_EQ(key.Open(HKEY_LOCAL_MACHINE, kProtection, KEY_SET_VALUE, v32), ERROR_SUCCESS);
    key.WriteDword(L"Mode", 2);
    ASSERT_EQ(key.Open(HKEY_LOCAL_MACHINE, kFilemon, KEY_SET_VALUE, v32), ERROR_SUCCESS);
    for (const wchar_t* name : {L"AVEnable", L"AVReadProtectEnable", L"AVWriteProtectEnable"})
      key.WriteDword(name, 7);
    ASSERT_EQ(key.Open(HKEY_LOCAL_MACHINE, std::wstring(kAppPaths) + L"VIRiziRozo.exe",
                       KEY_SET_VALUE, v32),
              ERROR_SUCCESS);
    key.WriteString(nullptr, L"C:\\stale.exe");
    ASSERT_EQ(key.Open(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run",
                       KEY_SET_VALUE, v32),
              ERROR_SUCCESS);
    key.DeleteValue(L"RURavuZuze");
  }
  SHDeleteKeyW(HKEY_LOCAL_MACHINE, kUninstall);  // the view a 32-bit process sees
  // With Start set to demand, the Start row of InstallRows passes only if the update sets it back
  // to 2.
  ASSERT_TRUE(ChangeStartToDemand());
  const std::wstring menu = JoinPath(SpecialFolder(CSIDL_COMMON_PROGRAMS), kMenuFolder);
  // A link the update must remove from its menu folder; this is checked after the run.
  ASSERT_TRUE(test::WriteWholeFile(JoinPath(menu, L"Norvale Vanta Security (other language).lnk"),
                                   "left by another language"));
  // The desktop link is deleted, so the ExpectShortcuts call after the update proves that it was
  // recreated.
  DeleteFileW(JoinPath(SpecialFolder(CSIDL_COMMON_DESKTOPDIRECTORY), kMainLink).c_str());
  const std::wstring config = kInstall + L"\\updatecfg.ini";
  // A section the installer does not ship. After the update the file must have 313 sections, 312
  // plus this one, with its value kept.
  WritePrivateProfileStringW(L"retired.dll", L"ver", L"1.0.0.1", config.c_str());

  standin::ClearCalls();
  // Without a /s: folder or /pmode, this run updates the product that is already installed.
  code = test::RunInstaller(L"/s /show", kRunLimitMs);
  ASSERT_TRUE(code.has_value());
  ASSERT_EQ(*code, static_cast<DWORD>(kResultOk));
  WaitForContextMenu();
  ExpectRows(InstallRows());
  ExpectRows(ChoiceRows(2, 7, 0));
  // The spoiled date "1234" must still be there, not replaced by a new one.
  EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, kUserProfile, L"InstallDate", v32).text(), L"1234");
  ExpectShortcuts();
  EXPECT_EQ(GetFileAttributesW(JoinPath(menu, L"Norvale Vanta Security (other language).lnk").c_str()),
            INVALID_FILE_ATTRIBUTES);
  ExpectServiceRunningFromTheInstall();
  EXPECT_EQ(SectionNames(config).size(), 313u);
  EXPECT_EQ(Profile(config, L"retired.dll", L"ver"), L"1.0.0.1");
  WaitForCalls(L"VIRiziRozo.exe", L"run", 1);
  // The update, too, must start the main program exactly once.
  EXPECT_EQ(standin::ReadCallsOf(L"VIRiziRozo.exe", L"run").size(), 1u);
}

}  // namespace
}  // namespace norvale
