// How maintenance commands are read: fields, numbers, folder ids, root names
// and the mapping of current-user keys onto every profile.
#include <gtest/gtest.h>

#include "install/script/registry_location.h"
#include "install/script/script_commands.h"
#include "install/users/user_environment.h"
#include "install/users/user_profiles.h"
#include "install/users/user_registry.h"

namespace norvale {
namespace {

using Fields = std::vector<std::wstring>;

// SplitCommandFields cuts at each '|'. It drops trailing blanks and tabs from every field but the
// last, keeps leading blanks and empty middle fields, and adds no field after a closing separator.
// For example, "a \t|b" gives "a" and "b", while "a|  b|c " keeps "  b" and "c " as they are.
TEST(ScriptCommands, SplitsFields) {
  struct Case {
    const wchar_t* value;
    Fields fields;
    const char* proves;
  };
  const Case cases[] = {
      {L"terminate|a.exe", {L"terminate", L"a.exe"}, "plain split"},
      {L"a \t|b", {L"a", L"b"}, "trailing blanks and tabs of a field go"},
      {L"a|  b|c ", {L"a", L"  b", L"c "}, "leading blanks stay; the last field is kept whole"},
      {L"a||c", {L"a", L"", L"c"}, "an empty field between separators stays"},
      {L"a|b|", {L"a", L"b"}, "a separator at the end adds no field"},
      {L"", {}, "nothing gives no field"},
      {L"only", {L"only"}, "no separator: one field"},
  };
  // Each case streams its `proves` text into the failure message, so a failing case names the rule
  // it checks.
  for (const Case& c : cases) EXPECT_EQ(SplitCommandFields(c.value), c.fields) << c.proves;
}

// ReadDecimal reads like wcstol in base 10. It skips leading blanks, takes a sign, stops at the
// first non-digit and gives 0 when there are no digits. WaitMilliseconds uses that number but
// keeps it between 0 and the limit it is given.
TEST(ScriptCommands, ReadsNumbersLikeWcstol) {
  struct Case {
    const wchar_t* text;
    long number;
    DWORD wait;  // with a 30 s limit
  };
  // For example, "-1" reads as -1 but gives a wait of 0, and "99999999" reads whole but waits only
  // 30000 ms.
  const Case cases[] = {
      {L"2000", 2000, 2000},   {L"12abc", 12, 12},     {L"  7", 7, 7},
      {L"+5", 5, 5},           {L"abc", 0, 0},         {L"", 0, 0},
      {L"-1", -1, 0},          {L"99999999", 99999999, 30000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadDecimal(c.text), c.number) << c.text;
    EXPECT_EQ(WaitMilliseconds(c.text, 30000), c.wait) << c.text;
  }
}

// The names map to the standard shell CSIDL values, matched without regard to case, for example
// CSIDL_DESKTOP 0, CSIDL_STARTMENU 11, CSIDL_FONTS 20 and CSIDL_MYPICTURES 39. A name not in the
// table, or an empty name, gives -1.
TEST(ScriptCommands, KnowsFolderIdsIgnoringCase) {
  EXPECT_EQ(FolderIdCsidl(L"desktop"), 0);
  EXPECT_EQ(FolderIdCsidl(L"StartMenu"), 11);
  EXPECT_EQ(FolderIdCsidl(L"fonts"), 20);
  EXPECT_EQ(FolderIdCsidl(L"mypictures"), 39);
  EXPECT_EQ(FolderIdCsidl(L"programfiles"), -1) << "a path variable, not a folder id";
  EXPECT_EQ(FolderIdCsidl(L""), -1);
}

// The short and long root names both match in any case, but only as the whole name. "HKLM " with a
// trailing blank, an unknown name and an empty name all give nullptr.
TEST(ScriptCommands, RootNamesBothWays) {
  struct Case {
    const wchar_t* name;
    HKEY root;
  };
  const Case cases[] = {
      {L"HKCR", HKEY_CLASSES_ROOT},         {L"hkey_classes_root", HKEY_CLASSES_ROOT},
      {L"hkcu", HKEY_CURRENT_USER},         {L"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
      {L"HKLM", HKEY_LOCAL_MACHINE},        {L"HKU", HKEY_USERS},
      {L"HKEY_USERS", HKEY_USERS},          {L"HKPD", HKEY_PERFORMANCE_DATA},
      {L"HKDD", HKEY_DYN_DATA},             {L"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
      {L"HKXX", nullptr},                   {L"", nullptr},
      {L"HKLM ", nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(RootKeyFromName(c.name), c.root) << c.name;
  // Each root must read back to itself from the name RootNameFromKey gives. HKEY_USERS is pinned
  // to the short form "HKU", which is the form the fanned-out commands below carry.
  for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS,
                    HKEY_PERFORMANCE_DATA, HKEY_DYN_DATA, HKEY_CURRENT_CONFIG})
    EXPECT_EQ(RootKeyFromName(RootNameFromKey(root)), root);
  EXPECT_EQ(RootNameFromKey(HKEY_USERS), L"HKU");
}

// Major version 5 gives no view flag. From version 6 on, the second argument picks KEY_WOW64_64KEY
// when true and KEY_WOW64_32KEY when false.
TEST(ScriptCommands, ViewFlagsFollowTheSystemVersion) {
  EXPECT_EQ(RegistryViewFlags(5, true), 0u) << "Windows XP and 2003 have one view";
  EXPECT_EQ(RegistryViewFlags(5, false), 0u);
  EXPECT_EQ(RegistryViewFlags(6, true), static_cast<REGSAM>(KEY_WOW64_64KEY));
  EXPECT_EQ(RegistryViewFlags(10, false), static_cast<REGSAM>(KEY_WOW64_32KEY));
}

// MapUserKey puts a current-user key below HKEY_USERS under the given SID, sending
// Software\Classes and anything below it, in any case, to the SID's _Classes hive with that prefix
// cut off. It gives false for an empty subkey or any root but HKEY_CURRENT_USER, and the outputs
// are checked only when it maps.
TEST(UserKeys, MapsOntoTheProfileHives) {
  struct Case {
    HKEY root;
    const wchar_t* subkey;
    bool mapped;
    const wchar_t* out;
    const char* proves;
  };
  const wchar_t* sid = L"S-1-5-21-1-2-3-1001";
  const Case cases[] = {
      {HKEY_CURRENT_USER, L"Software\\Foo", true, L"S-1-5-21-1-2-3-1001\\Software\\Foo",
       "the user's own hive"},
      // The classes hive is what the user sees as HKCU\Software\Classes: the
      // prefix must not be repeated below it.
      {HKEY_CURRENT_USER, L"software\\classes\\x", true, L"S-1-5-21-1-2-3-1001_Classes\\x",
       "classes hive, any case"},
      {HKEY_CURRENT_USER, L"Software\\Classes", true, L"S-1-5-21-1-2-3-1001_Classes",
       "the classes root itself"},
      {HKEY_CURRENT_USER, L"Software\\ClassesExtra\\x", true,
       L"S-1-5-21-1-2-3-1001\\Software\\ClassesExtra\\x", "only the whole word Classes"},
      {HKEY_CURRENT_USER, L"", false, L"", "an empty subkey"},
      {HKEY_LOCAL_MACHINE, L"Software\\Foo", false, L"", "another root"},
  };
  for (const Case& c : cases) {
    // root starts as nullptr, so a mapped case proves MapUserKey set it to HKEY_USERS.
    HKEY root = nullptr;
    std::wstring out;
    EXPECT_EQ(MapUserKey(sid, c.root, c.subkey, root, out), c.mapped) << c.proves;
    if (c.mapped) {
      EXPECT_EQ(root, HKEY_USERS) << c.proves;
      EXPECT_EQ(out, c.out) << c.proves;
    }
  }
}

// ClassesHiveFile takes a profile folder and the major and minor version. Version 5.1 gives the
// Local Settings path, while 5.2 and 6.1 give the AppData\Local path.
TEST(UserKeys, ClassesHiveFileFollowsTheSystemVersion) {
  using VS::Registry::ClassesHiveFile;
  EXPECT_EQ(ClassesHiveFile(L"C:\\Documents and Settings\\u", 5, 1),
            L"C:\\Documents and Settings\\u\\Local Settings\\Application Data\\Microsoft\\Windows\\UsrClass.dat");
  EXPECT_EQ(ClassesHiveFile(L"C:\\Users\\u", 6, 1),
            L"C:\\Users\\u\\AppData\\Local\\Microsoft\\Windows\\UsrClass.dat");
  EXPECT_EQ(ClassesHiveFile(L"C:\\Users\\u", 5, 2),
            L"C:\\Users\\u\\AppData\\Local\\Microsoft\\Windows\\UsrClass.dat")
      << "only Windows XP keeps the old layout";
}

// S-1-5-18, S-1-5-19 and S-1-5-20 are the well-known LocalSystem, LocalService and NetworkService
// accounts. An S-1-5-21 account SID is not treated as a system profile.
TEST(UserKeys, ServiceAccountsAreSystemProfiles) {
  for (const wchar_t* sid : {L"S-1-5-18", L"S-1-5-19", L"S-1-5-20"})
    EXPECT_TRUE(IsSystemProfileSid(sid)) << sid;
  EXPECT_FALSE(IsSystemProfileSid(L"S-1-5-21-0-0-0-1000"));
}

// Only the short "hkcu" form, in any case, fans out. It gives one command per profile, in profile
// order, with the root turned into "HKU", the subkey prefixed by that SID, and every other field
// unchanged. The long form, fewer than three fields, an empty subkey or an empty profile list each
// give no commands.
TEST(UserKeys, CurrentUserCommandsFanOutToEveryProfile) {
  const Fields profiles = {L"S-1-5-18", L"S-1-5-21-0-0-0-1000"};
  auto commands = ExpandUserRegistryCommand(
      {L"writevalue", L"hkcu", L"Software\\N", L"v", L"REG_SZ", L"x"}, profiles);
  const std::vector<Fields> want = {
      {L"writevalue", L"HKU", L"S-1-5-18\\Software\\N", L"v", L"REG_SZ", L"x"},
      {L"writevalue", L"HKU", L"S-1-5-21-0-0-0-1000\\Software\\N", L"v", L"REG_SZ", L"x"}};
  EXPECT_EQ(commands, want) << "service accounts too, every other field unchanged";

  EXPECT_TRUE(ExpandUserRegistryCommand({L"deletekey", L"HKEY_CURRENT_USER", L"Software\\N"},
                                        profiles).empty())
      << "the long form acts on the installer's own user";
  EXPECT_TRUE(ExpandUserRegistryCommand({L"deletekey", L"HKCU"}, profiles).empty())
      << "fewer than three fields";
  EXPECT_TRUE(ExpandUserRegistryCommand({L"deletekey", L"HKCU", L""}, profiles).empty())
      << "no profile maps an empty key";
  EXPECT_TRUE(ExpandUserRegistryCommand({L"deletekey", L"HKCU", L"Software\\N"}, {}).empty());
}

// A %name% reference is looked up without regard to case in the map first, then in this process's
// environment. An unknown name is left as written and a name with an empty value vanishes. For
// "%x%USERPROFILE%", "%x%" is unknown, so "%x" is kept and scanning restarts at the second '%',
// which then opens %USERPROFILE%.
TEST(UserEnvironment, ExpandsFromTheMapThenFromThisProcess) {
  const EnvironmentMap map = {{L"userprofile", L"C:\\users\\second"}, {L"empty", L""}};
  // The variable is set only in this process and is not in the map, so the second case can only
  // pass through the process fallback.
  SetEnvironmentVariableW(L"NORVALE_TEST_ONLY_HERE", L"here");
  struct Case {
    const wchar_t* text;
    const wchar_t* expanded;
  };
  const Case cases[] = {
      {L"%USERPROFILE%\\Desktop", L"C:\\users\\second\\Desktop"},
      {L"%norvale_test_only_here%\\x", L"here\\x"},
      {L"%empty%x", L"x"},
      {L"%NoSuchVariable%\\x", L"%NoSuchVariable%\\x"},
      {L"100%", L"100%"},
      {L"a%%b", L"a%%b"},
      {L"%x%USERPROFILE%", L"%xC:\\users\\second"},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandWithMap(c.text, map), c.expanded) << c.text;
}

// The combined path is the machine path, then ';', then the user path. Other user values replace
// the machine ones, and userprofile comes from the third argument. With no user values the machine
// path stays as it is, with no ';' added.
TEST(UserEnvironment, UserPathFollowsTheMachinePath) {
  const EnvironmentMap machine = {{L"path", L"C:\\windows"}, {L"temp", L"C:\\windows\\temp"}};
  const EnvironmentMap user = {{L"path", L"C:\\tools"}, {L"temp", L"C:\\users\\u\\temp"}};
  EnvironmentMap combined = CombineUserEnvironment(machine, user, L"C:\\users\\u");
  EXPECT_EQ(combined[L"path"], L"C:\\windows;C:\\tools");
  EXPECT_EQ(combined[L"temp"], L"C:\\users\\u\\temp");
  EXPECT_EQ(combined[L"userprofile"], L"C:\\users\\u");
  EXPECT_EQ(CombineUserEnvironment(machine, {}, L"C:\\u")[L"path"], L"C:\\windows");
}

}  // namespace
}  // namespace norvale
