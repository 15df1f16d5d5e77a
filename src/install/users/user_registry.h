// Every user's registry: one helper per user profile that knows the user's
// SID, profile folder, environment and shell folders, and loads the user's
// hives below HKEY_USERS when nobody has loaded them; the manager keeps the
// helpers and answers "which folder is this for every user".
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "install/users/user_environment.h"

namespace norvale {
namespace VS {
namespace Registry {

// Shell folder value name (lower case) to path, and CSIDL to path.
struct ShellFolders {
  std::map<std::wstring, std::wstring> by_name;
  std::map<int, std::wstring> by_csidl;
};

// The CSIDL of a "User Shell Folders" value name (lower case); -1 for none.
int ShellFolderCsidl(const std::wstring& lower_name);

// Reads a "User Shell Folders" key: string values whose name does not start
// with "!" or "{", expandable ones expanded with `environment`.
bool ReadShellFolders(HKEY root, const std::wstring& subkey, const EnvironmentMap& environment,
                      ShellFolders& folders);

// The classes hive file below a profile folder, by the system's version.
std::wstring ClassesHiveFile(const std::wstring& profile_folder, DWORD os_major, DWORD os_minor);

class CUserRegHelper {
 public:
  CUserRegHelper(const std::wstring& sid, const EnvironmentMap& machine_environment);
  // Unloads exactly the hives this helper loaded.
  virtual ~CUserRegHelper();
  CUserRegHelper(const CUserRegHelper&) = delete;
  CUserRegHelper& operator=(const CUserRegHelper&) = delete;

  // False when the SID was empty or the profile folder could not be read.
  bool usable() const { return usable_; }
  const std::wstring& sid() const { return sid_; }
  const std::wstring& account_name() const { return account_name_; }
  const std::wstring& profile_folder() const { return profile_folder_; }
  const EnvironmentMap& environment() const { return environment_; }
  const ShellFolders& shell_folders() const { return shell_folders_; }
  // Whether this helper loaded the user's hive (and, separately, the classes hive).
  bool loaded_hive() const { return loaded_hive_; }
  bool loaded_classes_hive() const { return loaded_classes_; }

 private:
  void LoadHivesIfNeeded();

  std::wstring sid_;
  std::wstring account_name_ = L"Unknown";
  std::wstring profile_folder_;
  EnvironmentMap environment_;
  ShellFolders shell_folders_;
  bool usable_ = false;
  bool loaded_hive_ = false;
  bool loaded_classes_ = false;
};

class CMultiUserRegManager {
 public:
  // The process-wide manager, built on the first call and destroyed at exit,
  // when the hives its helpers loaded are unloaded.
  static CMultiUserRegManager& Instance();

  // Reads the machine's environment and shell folders and makes one helper
  // per user profile (service accounts left out).
  CMultiUserRegManager();
  virtual ~CMultiUserRegManager();
  CMultiUserRegManager(const CMultiUserRegManager&) = delete;
  CMultiUserRegManager& operator=(const CMultiUserRegManager&) = delete;

  bool ready() const { return ready_; }
  // The folder `csidl` of every user: the machine-wide one when the machine
  // has it, else each profile's own in SID order, else the running user's.
  bool GetUserFolderPaths(int csidl, std::vector<std::wstring>& paths) const;

  const std::map<std::wstring, std::shared_ptr<CUserRegHelper>>& helpers() const {
    return helpers_;
  }
  const EnvironmentMap& machine_environment() const { return machine_environment_; }
  const ShellFolders& machine_shell_folders() const { return machine_folders_; }

 private:
  EnvironmentMap machine_environment_;
  ShellFolders machine_folders_;
  std::map<std::wstring, std::shared_ptr<CUserRegHelper>> helpers_;
  bool ready_ = false;
};

}  // namespace Registry
}  // namespace VS
}  // namespace norvale
