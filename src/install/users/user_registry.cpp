// Every user's registry: profiles, their hives, environments and folders.
#include "install/users/user_registry.h"

#include <sddl.h>
#include <shlobj.h>

#include "common/os_facts.h"
#include "common/unique_handle.h"
#include "common/wstr.h"
#include "install/users/privileges.h"
#include "install/users/user_profiles.h"

namespace norvale {
namespace VS {
namespace Registry {
namespace {

// Read with an empty base, so its REG_EXPAND_SZ values expand only against each other and this
// process's own variables.
constexpr wchar_t kMachineEnvironmentKey[] =
    L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
constexpr wchar_t kExplorerKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer";

struct FolderRow {
  const wchar_t* name;
  int csidl;
};
// Searched linearly by exact comparison against lower-cased value names, so every name here must
// stay lower case.
const FolderRow kFolderRows[] = {
    {L"desktop", 0},           {L"programs", 2},         {L"personal", 5},
    {L"appdata", 26},          {L"favorites", 6},        {L"startup", 7},
    {L"recent", 8},            {L"sendto", 9},           {L"start menu", 11},
    {L"cookies", 33},          {L"history", 34},         {L"common start menu", 22},
    {L"common programs", 23},  {L"common startup", 24},  {L"common desktop", 25},
    {L"common documents", 46}, {L"common appdata", 35},
};

// "Unknown" when the SID text cannot be parsed or the local system cannot resolve it. The
// converted SID is released by UniqueLocal on every path.
std::wstring AccountName(const std::wstring& sid_text) {
  PSID sid = nullptr;
  if (!ConvertStringSidToSidW(sid_text.c_str(), &sid)) return L"Unknown";
  UniqueLocal owner(sid);
  wchar_t name[256] = {};
  wchar_t domain[256] = {};
  DWORD name_chars = 256;
  DWORD domain_chars = 256;
  SID_NAME_USE use;
  if (!LookupAccountSidW(nullptr, sid, name, &name_chars, domain, &domain_chars, &use))
    return L"Unknown";
  return name;
}

// Loading another user's hive needs both privileges; they are switched on
// once, the first time a hive is missing.
void EnableHivePrivileges() {
  // A function-local static, so the attempt runs once per process even if it failed; its result is
  // not used.
  static const bool enabled =
      EnablePrivilege(L"SeRestorePrivilege") && EnablePrivilege(L"SeBackupPrivilege");
  (void)enabled;
}

// Used only as a presence probe; the key is closed at once.
bool KeyOpens(HKEY root, const std::wstring& subkey) {
  UniqueHkey key;
  return RegOpenKeyExW(root, subkey.c_str(), 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}

}  // namespace

int ShellFolderCsidl(const std::wstring& lower_name) {
  for (const FolderRow& row : kFolderRows)
    if (lower_name == row.name) return row.csidl;
  return -1;
}

bool ReadShellFolders(HKEY root, const std::wstring& subkey, const EnvironmentMap& environment,
                      ShellFolders& folders) {
  UniqueHkey key;
  if (RegOpenKeyExW(root, subkey.c_str(), 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS)
    return false;
  ForEachStringValue(key.get(), [&](const wchar_t* name, const std::wstring& text, DWORD type) {
    if (name[0] == L'!' || name[0] == L'{') return;
    const std::wstring path = type == REG_EXPAND_SZ ? ExpandWithMap(text, environment) : text;
    const std::wstring lower = ToLower(name);
    // Values whose names differ only in case collapse into one entry, and the one enumerated last
    // wins.
    folders.by_name[lower] = path;
    int csidl = ShellFolderCsidl(lower);
    if (csidl >= 0) folders.by_csidl[csidl] = path;
  });
  return true;
}

std::wstring ClassesHiveFile(const std::wstring& profile_folder, DWORD os_major, DWORD os_minor) {
  // Version 5.1 keeps the classes hive under the older "Local Settings" layout; every other
  // version uses the AppData\Local one.
  if (os_major == 5 && os_minor == 1)
    return JoinPath(profile_folder,
                    L"Local Settings\\Application Data\\Microsoft\\Windows\\UsrClass.dat");
  return JoinPath(profile_folder, L"AppData\\Local\\Microsoft\\Windows\\UsrClass.dat");
}

CUserRegHelper::CUserRegHelper(const std::wstring& sid, const EnvironmentMap& machine_environment)
    : sid_(sid) {
  // An empty SID leaves usable_ false, the account name "Unknown", and no hive loaded.
  if (sid.empty()) {
    SetLastError(ERROR_BAD_ARGUMENTS);
    return;
  }
  account_name_ = AccountName(sid);
  UniqueHkey profile;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, (std::wstring(kProfileListKey) + L"\\" + sid).c_str(), 0,
                    KEY_QUERY_VALUE, profile.put()) != ERROR_SUCCESS)
    return;
  // The buffer is one character larger than the size passed and zero-filled, so a value filling
  // the whole size still ends in a null.
  wchar_t raw[MAX_PATH + 1] = {};
  DWORD size = MAX_PATH * sizeof(wchar_t);
  DWORD type = 0;
  if (RegQueryValueExW(profile.get(), L"ProfileImagePath", nullptr, &type,
                       reinterpret_cast<BYTE*>(raw), &size) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ) || raw[0] == 0)
    return;
  // The stored path may contain %name% references, which are resolved against the machine block.
  profile_folder_ = ExpandWithMap(raw, machine_environment);
  usable_ = true;

  // Must come before the reads below, because they go through HKEY_USERS\<sid>, which exists only
  // once the hive is loaded.
  LoadHivesIfNeeded();

  EnvironmentMap base = machine_environment;
  // With userprofile set to this profile, a user value such as %USERPROFILE%\bin expands to this
  // user's folder, not the running user's.
  base[L"userprofile"] = profile_folder_;
  EnvironmentMap user;
  ReadEnvironmentKey(HKEY_USERS, sid_ + L"\\Environment", base, user);
  environment_ = CombineUserEnvironment(machine_environment, user, profile_folder_);
  ReadShellFolders(HKEY_USERS, sid_ + L"\\" + kExplorerKey + L"\\User Shell Folders",
                   environment_, shell_folders_);
}

void CUserRegHelper::LoadHivesIfNeeded() {
  // If the user's Environment key already opens, someone else has the hive loaded. Nothing is
  // loaded, and both flags stay false, so the destructor unloads nothing.
  if (KeyOpens(HKEY_USERS, sid_ + L"\\environment")) return;
  EnableHivePrivileges();
  loaded_hive_ = RegLoadKeyW(HKEY_USERS, sid_.c_str(),
                             JoinPath(profile_folder_, L"NTUSER.dat").c_str()) == ERROR_SUCCESS;
  const OsFacts& os = CurrentOsFacts();
  loaded_classes_ =
      RegLoadKeyW(HKEY_USERS, (sid_ + L"_Classes").c_str(),
                  ClassesHiveFile(profile_folder_, os.major, os.minor).c_str()) == ERROR_SUCCESS;
}

CUserRegHelper::~CUserRegHelper() {
  // Unloads in the reverse of the load order.
  if (loaded_classes_) RegUnLoadKeyW(HKEY_USERS, (sid_ + L"_Classes").c_str());
  if (loaded_hive_) RegUnLoadKeyW(HKEY_USERS, sid_.c_str());
}

CMultiUserRegManager& CMultiUserRegManager::Instance() {
  // A function-local static: built once on first call, even when called from several threads at
  // once.
  static CMultiUserRegManager manager;
  return manager;
}

CMultiUserRegManager::CMultiUserRegManager() {
  // On failure ready_ stays false and no helpers are made, so GetUserFolderPaths answers false.
  if (!ReadEnvironmentKey(HKEY_LOCAL_MACHINE, kMachineEnvironmentKey, {}, machine_environment_))
    return;
  if (!ReadShellFolders(HKEY_LOCAL_MACHINE, std::wstring(kExplorerKey) + L"\\User Shell Folders",
                        machine_environment_, machine_folders_))
    return;
  ready_ = true;
  // Keyed by SID in a map, so iteration runs in SID text order. Helpers that turned out unusable
  // are kept too; they simply have no folders.
  for (const std::wstring& sid : EnumerateProfiles(true))
    helpers_[sid] = std::make_shared<CUserRegHelper>(sid, machine_environment_);
}

CMultiUserRegManager::~CMultiUserRegManager() = default;

bool CMultiUserRegManager::GetUserFolderPaths(int csidl, std::vector<std::wstring>& paths) const {
  paths.clear();
  if (!ready_) return false;
  // A machine-wide entry wins outright. For example, "common desktop" found there yields just that
  // one path, and no profile is consulted.
  auto machine = machine_folders_.by_csidl.find(csidl);
  if (machine != machine_folders_.by_csidl.end()) {
    paths.push_back(machine->second);
    return true;
  }
  for (const auto& [sid, helper] : helpers_) {
    auto found = helper->shell_folders().by_csidl.find(csidl);
    if (found != helper->shell_folders().by_csidl.end()) paths.push_back(found->second);
  }
  if (!paths.empty()) return true;
  wchar_t path[MAX_PATH] = {};
  // Last resort: the running user's folder from the shell, without creating it.
  if (!SHGetSpecialFolderPathW(nullptr, path, csidl, FALSE)) return false;
  paths.push_back(path);
  return true;
}

}  // namespace Registry
}  // namespace VS
}  // namespace norvale
