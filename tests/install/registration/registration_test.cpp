// The registration steps against the prefix's real registry, service manager
// and stand-in product: what each writes, what an update keeps, when the
// context-menu extension is registered again and when a service is started.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlwapi.h>

#include <optional>
#include <string>
#include <vector>

#include "common/os_facts.h"
#include "common/reg_key.h"
#include "common/unique_handle.h"
#include "common/wstr.h"
#include "install/files/installed_file.h"
#include "install/procedure/finish_install.h"
#include "install/registration/product_services.h"
#include "install/registration/registration.h"
#include "install/registration/shell_extension.h"
#include "productlib/public_dll_helper.h"
#include "standin_record.h"
#include "support/program_end.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"

namespace norvale {
namespace {

constexpr wchar_t kUserProfile[] = L"software\\NorvaleVantaSecurity\\UserProfile";
constexpr wchar_t kFilemon[] = L"software\\Norvalesafe\\filemon";

std::optional<DWORD> Dword(const wchar_t* subkey, const wchar_t* name) {
  RegKey key;
  if (key.Open(HKEY_LOCAL_MACHINE, subkey, KEY_QUERY_VALUE) != ERROR_SUCCESS) return std::nullopt;
  return key.ReadDword(name);
}

std::optional<std::wstring> Text(HKEY root, const std::wstring& subkey, const wchar_t* name,
                                 RegView view = RegView::kDefault) {
  RegKey key;
  if (key.Open(root, subkey, KEY_QUERY_VALUE, view) != ERROR_SUCCESS) return std::nullopt;
  return key.ReadString(name);
}

OsFacts Windows(DWORD major, DWORD minor) {
  OsFacts os = CurrentOsFacts();
  os.major = major;
  os.minor = minor;
  return os;
}

TEST(RegistrationTest, TheAutostartTrayFollowsTheVersionRuleAsWritten) {
  struct {
    DWORD major, minor;
    const wchar_t* tray;
  } cases[] = {
      {5, 1, L"safemon\\RURavuZuze.exe"},  {6, 0, L"safemon\\RURavuZuze.exe"},
      {6, 1, L"safemon\\RURavuZuze.exe"},  {6, 2, L"safemon\\NorvaleTray.exe"},
      {6, 3, L"safemon\\NorvaleTray.exe"}, {10, 0, L"safemon\\RURavuZuze.exe"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TrayProgramFor(Windows(c.major, c.minor)), c.tray) << c.major << "." << c.minor;
}

// Protection mode values are written by a fresh install only; an update keeps
// the user's choice, the install date and a mask already there.
TEST(RegistrationTest, ProtectionModeValuesAndWhatAnUpdateKeeps) {
  const std::wstring folder = L"C:\\Program Files\\Norvale\\Vanta Security";
  struct {
    int mode;
    std::optional<DWORD> av_enable, read_protect, level;
  } cases[] = {
      {0, 0, std::nullopt, std::nullopt},
      {1, 0, 0, 1},
      {2, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    SHDeleteKeyW(HKEY_LOCAL_MACHINE, L"software\\Norvalesafe");
    RegisterMainProgram(folder, false, c.mode);
    EXPECT_EQ(Dword(L"software\\NorvaleVantaSecurity\\ActiveProtection", L"Mode"), c.mode);
    EXPECT_EQ(Dword(kFilemon, L"AVEnable"), c.av_enable);
    EXPECT_EQ(Dword(kFilemon, L"AVReadProtectEnable"), c.read_protect);
    EXPECT_EQ(Dword(kFilemon, L"AVWriteProtectEnable"), c.read_protect);
    EXPECT_EQ(Dword(kFilemon, L"Level"), c.level);
  }
  auto date = Text(HKEY_LOCAL_MACHINE, kUserProfile, L"InstallDate");
  ASSERT_TRUE(date.has_value());
  EXPECT_GT(_wtoi64(date->c_str()), 1700000000);  // seconds since 1970, of this century

  RegKey profile;
  ASSERT_EQ(profile.Open(HKEY_LOCAL_MACHINE, kUserProfile, KEY_SET_VALUE), ERROR_SUCCESS);
  profile.WriteString(L"InstallDate", L"12345");
  profile.WriteDword(L"MaskFlags", 7);
  RegisterMainProgram(L"D:\\Moved", true, 0);
  EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, kUserProfile, L"InstallDate"), L"12345");
  EXPECT_EQ(Dword(kUserProfile, L"MaskFlags"), 7u);
  EXPECT_EQ(Dword(L"software\\NorvaleVantaSecurity\\ActiveProtection", L"Mode"), 2u);
  EXPECT_EQ(Dword(kFilemon, L"AVEnable"), std::nullopt);
  // ... while the program's whereabouts follow the new folder.
  EXPECT_EQ(Text(HKEY_LOCAL_MACHINE,
                 L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\VIRiziRozo.exe",
                 nullptr),
            L"D:\\Moved\\VIRiziRozo.exe");
}

constexpr wchar_t kServiceKey[] = L"SYSTEM\\CurrentControlSet\\Services\\NorvaleTestService";

TEST(ServicesTest, ResetServiceKeyRevivesAServiceMarkedForDeletion) {
  EXPECT_FALSE(ResetServiceKey(L"NorvaleTestService", L"C:\\x.exe"));
  RegKey key;
  ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, kServiceKey, KEY_SET_VALUE | KEY_QUERY_VALUE), ERROR_SUCCESS);
  key.WriteDword(L"DeleteFlag", 1);
  key.WriteDword(L"Start", SERVICE_DISABLED);
  key.WriteString(L"ImagePath", L"C:\\old\\x.exe", REG_EXPAND_SZ);
  EXPECT_TRUE(ResetServiceKey(L"NorvaleTestService", L"C:\\Program Files\\N\\x.exe"));
  EXPECT_FALSE(key.HasValue(L"DeleteFlag"));
  EXPECT_EQ(Dword(kServiceKey, L"Start"), static_cast<DWORD>(SERVICE_AUTO_START));
  EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, kServiceKey, L"ImagePath"), L"\"C:\\Program Files\\N\\x.exe\"");
  SHDeleteKeyW(HKEY_LOCAL_MACHINE, kServiceKey);
}

// The context-menu extension is registered only when it is missing or its
// server is another file; regsvr32 leaves a trace in the stand-in's record.
TEST(ContextMenuTest, RegisteredOnlyWhenMissingOrServedByAnotherFile) {
  const OsFacts& os = CurrentOsFacts();
  const std::wstring folder = test::BinFolder();
  const std::wstring dll = ContextMenuDll(folder, os);
  const wchar_t* library = os.Is64BitWindows() ? L"MenuEx64.dll" : L"MenuEx.dll";
  const RegView view = os.Is64BitWindows() ? RegView::k64 : RegView::kDefault;
  const std::wstring server_key = L"CLSID\\{086F171D-5ED1-4ED2-B736-CFF3AD6A128E}\\InprocServer32";
  // regsvr32 is started, not waited for: once none runs, every registration
  // it made is in the record (on 32-bit Windows it ran in this process).
  auto registrations = [&] {
    EXPECT_TRUE(test::WaitForProgramsToEnd(L"regsvr32.exe", 20000));
    return standin::ReadCallsOf(library, L"DllRegisterServer").size();
  };
  standin::ClearCalls();
  // As in a run: the DLL registered is the payload's own file.
  SetRunPayloadFolder(folder);

  RegisterContextMenu(folder, true, os);  // not registered yet
  ASSERT_EQ(registrations(), 1u);
  auto server = Text(HKEY_CLASSES_ROOT, server_key, nullptr, view);
  ASSERT_TRUE(server.has_value());
  EXPECT_TRUE(EqualsNoCase(*server, dll)) << WideToUtf8(*server);

  // The same file in another case: nothing to do.
  RegKey key;
  ASSERT_EQ(key.Open(HKEY_CLASSES_ROOT, server_key, KEY_SET_VALUE, view), ERROR_SUCCESS);
  std::wstring upper = dll;
  CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
  key.WriteString(nullptr, upper);
  RegisterContextMenu(folder, true, os);
  EXPECT_EQ(registrations(), 1u);

  key.WriteString(nullptr, L"C:\\Elsewhere\\MenuEx.dll");
  RegisterContextMenu(folder, true, os);
  EXPECT_EQ(registrations(), 2u);
  EXPECT_TRUE(EqualsNoCase(Text(HKEY_CLASSES_ROOT, server_key, nullptr, view).value_or(L""), dll));
  SetRunPayloadFolder(L"");
}

std::optional<DWORD> StartType(const wchar_t* name) {
  return Dword((std::wstring(L"SYSTEM\\CurrentControlSet\\Services\\") + name).c_str(), L"Start");
}

DWORD ServiceState(const wchar_t* name) {
  UniqueService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  UniqueService service(manager ? OpenServiceW(manager.get(), name, SERVICE_QUERY_STATUS) : nullptr);
  SERVICE_STATUS status = {};
  return service && QueryServiceStatus(service.get(), &status) ? status.dwCurrentState : 0;
}

bool CopyInto(const std::wstring& folder, const wchar_t* from, const wchar_t* to) {
  std::wstring target = JoinPath(folder, to);
  CreateDirectoryW(FolderOf(target).c_str(), nullptr);
  return CopyFileW(test::BinFile(from).c_str(), target.c_str(), FALSE) != FALSE;
}

// A self-registration that takes longer than ten seconds leaves the service
// as it was; the real one registers, the service starts automatically and
// the product becomes ready.
TEST(ServicesTest, ServiceStartsOnlyAfterItsOwnRegistrationEnded) {
  // The service program is started through the trust check: the product's
  // base library vouches for the (signed) programs, as it does in a run.
  static const bool base_loaded = BaseLibrary().Load(test::BinFile(L"Devavirozir.dll"));
  ASSERT_TRUE(base_loaded);
  ServiceWaits waits;
  waits.slice_ms = 1000;
  test::TempFolder slow(L"slow");
  ASSERT_TRUE(CopyInto(slow.path(), L"installproc_hold.exe", L"safemon\\RIDezidaVuzizir.exe"));
  DWORD start = GetTickCount();
  InstallServices(slow.path(), false, waits);
  EXPECT_GE(GetTickCount() - start, 9500u);
  EXPECT_EQ(StartType(L"RIDezidaVuzizir"), std::nullopt) << "nothing registered it";
  EXPECT_EQ(ServiceState(L"RIDezidaVuzizir"), 0u);

  test::TempFolder install(L"Vanta Security");
  ASSERT_TRUE(CopyInto(install.path(), L"RIDezidaVuzizir.exe", L"safemon\\RIDezidaVuzizir.exe"));
  InstallServices(install.path(), false, waits);  // also ends the slow one still running
  EXPECT_EQ(StartType(L"RIDezidaVuzizir"), static_cast<DWORD>(SERVICE_AUTO_START));
  auto image = Text(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Services\\RIDezidaVuzizir",
                    L"ImagePath");
  ASSERT_TRUE(image.has_value());
  EXPECT_NE(ToLower(*image).find(ToLower(install / L"safemon\\RIDezidaVuzizir.exe")),
            std::wstring::npos);
  for (int i = 0; i < 50 && !ProductReady(); ++i) Sleep(100);
  EXPECT_EQ(ServiceState(L"RIDezidaVuzizir"), static_cast<DWORD>(SERVICE_RUNNING));
  EXPECT_TRUE(ProductReady());
  auto started = standin::ReadCallsOf(L"RIDezidaVuzizir.exe", L"ServiceMain");
  ASSERT_FALSE(started.empty());
  EXPECT_NE(started.back().find(L"install"), std::wstring::npos);
}

}  // namespace
}  // namespace norvale
