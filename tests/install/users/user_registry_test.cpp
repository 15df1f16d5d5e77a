// Every user's registry in a prefix with a second user whose hives nobody has
// loaded: the hive files are written in the text format Wine's RegLoadKeyW
// reads (RegSaveKeyW's own), with the ProfileList entry and shell folders.
#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <string>
#include <vector>

#include "common/reg_key.h"
#include "common/unique_handle.h"
#include "install/script/script_engine.h"
#include "install/users/privileges.h"
#include "install/users/user_profiles.h"
#include "install/users/user_registry.h"
#include "support/run_program.h"
#include "support/test_paths.h"

namespace norvale {
namespace {

using VS::Registry::CMultiUserRegManager;

constexpr wchar_t kSecondSid[] = L"S-1-5-21-1111-2222-3333-1001";
constexpr wchar_t kSecondProfile[] = L"C:\\users\\second";
constexpr wchar_t kSeedKey[] = L"Software\\NorvaleHiveSeed";

std::wstring RunningUserSid() {
  UniqueHandle token;
  OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put());
  BYTE buffer[256] = {};
  DWORD size = 0;
  if (!GetTokenInformation(token.get(), TokenUser, buffer, sizeof(buffer), &size)) return L"";
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text)) return L"";
  std::wstring sid = text;
  LocalFree(text);
  return sid;
}

// Builds a key below HKCU with `fill`, saves it as a hive file and removes it.
template <typename Fill>
void SaveHive(const std::wstring& file, Fill fill) {
  SHDeleteKeyW(HKEY_CURRENT_USER, kSeedKey);
  RegKey seed;
  ASSERT_EQ(seed.Create(HKEY_CURRENT_USER, kSeedKey, KEY_ALL_ACCESS), ERROR_SUCCESS);
  fill();
  DeleteFileW(file.c_str());
  ASSERT_EQ(RegSaveKeyW(seed.get(), file.c_str(), nullptr), ERROR_SUCCESS);
  seed.Close();
  SHDeleteKeyW(HKEY_CURRENT_USER, kSeedKey);
}

void WriteSeed(const std::wstring& subkey, const wchar_t* name, const std::wstring& value,
               DWORD type = REG_SZ) {
  RegKey key;
  ASSERT_EQ(key.Create(HKEY_CURRENT_USER, std::wstring(kSeedKey) + L"\\" + subkey, KEY_WRITE),
            ERROR_SUCCESS);
  key.WriteString(name, value, type);
}

bool MakeFolders(const std::wstring& path) {
  return SHCreateDirectoryExW(nullptr, path.c_str(), nullptr) == ERROR_SUCCESS ||
         GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void Touch(const std::wstring& path) {
  UniqueFile(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
}

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::optional<std::wstring> ReadUsers(const std::wstring& subkey, const wchar_t* name) {
  RegKey key;
  if (key.Open(HKEY_USERS, subkey, KEY_QUERY_VALUE) != ERROR_SUCCESS) return std::nullopt;
  return key.ReadString(name);
}

bool UsersKeyOpens(const std::wstring& subkey) {
  RegKey key;
  return key.Open(HKEY_USERS, subkey, KEY_READ) == ERROR_SUCCESS;
}

// The second user: profile folder with desktop, both hive files, the
// ProfileList entry; and the service accounts in the list.
class UserRegistryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(EnablePrivilege(L"SeBackupPrivilege"));
    const std::wstring profile = kSecondProfile;
    ASSERT_TRUE(MakeFolders(profile + L"\\Desktop"));
    ASSERT_TRUE(MakeFolders(profile + L"\\AppData\\Local\\Microsoft\\Windows"));
    SaveHive(profile + L"\\NTUSER.DAT", [] {
      WriteSeed(L"Environment", L"TEMP", L"%USERPROFILE%\\Temp", REG_EXPAND_SZ);
      WriteSeed(L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
                L"Desktop", L"%USERPROFILE%\\Desktop", REG_EXPAND_SZ);
    });
    SaveHive(profile + L"\\AppData\\Local\\Microsoft\\Windows\\UsrClass.dat",
             [] { WriteSeed(L"NorvaleSeedClass", L"seed", L"1"); });
    for (const wchar_t* sid : {kSecondSid, L"S-1-5-18", L"S-1-5-19", L"S-1-5-20"}) {
      RegKey entry;
      ASSERT_EQ(entry.Create(HKEY_LOCAL_MACHINE, std::wstring(kProfileListKey) + L"\\" + sid,
                             KEY_WRITE),
                ERROR_SUCCESS);
      entry.WriteString(L"ProfileImagePath",
                        sid == std::wstring(kSecondSid) ? profile : L"%systemroot%\\system32\\config\\systemprofile",
                        REG_EXPAND_SZ);
    }
  }
};

// Runs first: a manager of its own loads the unloaded hives and unloads
// exactly those when it goes (the process-wide one does the same at exit).
TEST_F(UserRegistryTest, LoadsTheHivesItNeedsAndUnloadsThem) {
  ASSERT_FALSE(UsersKeyOpens(kSecondSid));
  {
    CMultiUserRegManager manager;
    ASSERT_TRUE(manager.ready());
    auto second = manager.helpers().find(kSecondSid);
    ASSERT_NE(second, manager.helpers().end());
    EXPECT_TRUE(second->second->loaded_hive());
    EXPECT_TRUE(second->second->loaded_classes_hive());
    EXPECT_EQ(second->second->profile_folder(), kSecondProfile);
    EXPECT_EQ(second->second->environment().at(L"temp"), std::wstring(kSecondProfile) + L"\\Temp");
    EXPECT_TRUE(UsersKeyOpens(std::wstring(kSecondSid) + L"_Classes\\NorvaleSeedClass"));
    auto running = manager.helpers().find(RunningUserSid());
    ASSERT_NE(running, manager.helpers().end());
    EXPECT_FALSE(running->second->loaded_hive()) << "the running user's hive was loaded already";
    for (const wchar_t* system : {L"S-1-5-18", L"S-1-5-19", L"S-1-5-20"})
      EXPECT_EQ(manager.helpers().count(system), 0u) << system;
  }
  EXPECT_FALSE(UsersKeyOpens(kSecondSid));
  EXPECT_FALSE(UsersKeyOpens(std::wstring(kSecondSid) + L"_Classes"));
  EXPECT_TRUE(UsersKeyOpens(RunningUserSid())) << "never a hive it did not load";
}

// Runs before this process uses the process-wide manager: a child process
// whose manager needs the second user's hive (the folder test below) leaves
// nothing loaded when it exits.
TEST_F(UserRegistryTest, ProcessWideManagerUnloadsItsHivesAtExit) {
  ASSERT_FALSE(UsersKeyOpens(kSecondSid));
  EXPECT_EQ(test::RunProgram(test::OwnExe(), L"--gtest_filter=UserRegistryTest.FoldersOfEveryUser"),
            std::optional<DWORD>(0));
  EXPECT_FALSE(UsersKeyOpens(kSecondSid));
  EXPECT_FALSE(UsersKeyOpens(std::wstring(kSecondSid) + L"_Classes"));
}

TEST_F(UserRegistryTest, FoldersOfEveryUser) {
  CMultiUserRegManager& manager = CMultiUserRegManager::Instance();
  wchar_t own[MAX_PATH] = {};
  std::vector<std::wstring> paths;

  ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, own, CSIDL_DESKTOPDIRECTORY, FALSE));
  ASSERT_TRUE(manager.GetUserFolderPaths(0, paths));
  EXPECT_EQ(paths.size(), 2u);
  EXPECT_NE(std::find(paths.begin(), paths.end(), std::wstring(kSecondProfile) + L"\\Desktop"),
            paths.end());
  EXPECT_NE(std::find_if(paths.begin(), paths.end(),
                         [&](const std::wstring& p) { return lstrcmpiW(p.c_str(), own) == 0; }),
            paths.end());

  ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, own, CSIDL_FONTS, FALSE));
  ASSERT_TRUE(manager.GetUserFolderPaths(CSIDL_FONTS, paths));
  EXPECT_EQ(paths, std::vector<std::wstring>{own}) << "no per-user entry: the running user's";

  ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, own, CSIDL_COMMON_DESKTOPDIRECTORY, FALSE));
  ASSERT_TRUE(manager.GetUserFolderPaths(CSIDL_COMMON_DESKTOPDIRECTORY, paths));
  ASSERT_EQ(paths.size(), 1u) << "only the machine-wide folder";
  EXPECT_EQ(lstrcmpiW(paths[0].c_str(), own), 0) << "expanded like the system does";
}

TEST_F(UserRegistryTest, ScriptReachesEveryProfile) {
  wchar_t own_desktop[MAX_PATH] = {};
  ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, own_desktop, CSIDL_DESKTOPDIRECTORY, FALSE));
  const std::wstring second_link = std::wstring(kSecondProfile) + L"\\Desktop\\x.lnk";
  const std::wstring own_link = std::wstring(own_desktop) + L"\\x.lnk";
  Touch(second_link);
  Touch(own_link);

  CShell shell(L"C:\\Program Files\\Norvale\\Vanta Security");
  const std::wstring script =
      L"\xFEFF[reg]\r\n"
      L"a=writevalue|HKCU|Software\\NorvaleUsers|v|REG_SZ|every\r\n"
      L"b=writevalue|HKCU|Software\\Classes\\NorvaleClass|v|REG_SZ|classes\r\n"
      L"c=writevalue|HKEY_CURRENT_USER|Software\\NorvaleOwn|v|REG_SZ|own\r\n"
      L"[file]\r\n"
      L"a=delfile|desktop|x.lnk\r\n";
  ASSERT_TRUE(shell.RunScriptText(script.data(), script.size() * sizeof(wchar_t)));

  // Checked while the process-wide manager keeps the second hive loaded.
  const std::wstring second = kSecondSid;
  EXPECT_EQ(ReadUsers(second + L"\\Software\\NorvaleUsers", L"v"), std::wstring(L"every"));
  EXPECT_EQ(ReadUsers(RunningUserSid() + L"\\Software\\NorvaleUsers", L"v"),
            std::wstring(L"every"));
  // What the user sees as HKCU\Software\Classes\NorvaleClass.
  EXPECT_EQ(ReadUsers(second + L"_Classes\\NorvaleClass", L"v"), std::wstring(L"classes"));
  EXPECT_FALSE(UsersKeyOpens(second + L"_Classes\\Software\\Classes\\NorvaleClass"));
  // The long form is the installer's own user only.
  EXPECT_FALSE(UsersKeyOpens(second + L"\\Software\\NorvaleOwn"));
  RegKey own;
  EXPECT_EQ(own.Open(HKEY_CURRENT_USER, L"Software\\NorvaleOwn", KEY_READ), ERROR_SUCCESS);
  // Service accounts got their commands too, but no hive appears for them.
  EXPECT_FALSE(UsersKeyOpens(L"S-1-5-19\\Software\\NorvaleUsers"));

  EXPECT_FALSE(Exists(second_link));
  EXPECT_FALSE(Exists(own_link));
  EXPECT_FALSE(shell.has_leftovers());
}

}  // namespace
}  // namespace norvale
