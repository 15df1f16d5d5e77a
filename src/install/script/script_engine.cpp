// CShell's maintenance script: the resource, its five command tables and the
// commands of each kind.
#include "install/script/script_engine.h"

#include <cstdint>

#include "common/folders.h"
#include "common/install_log.h"
#include "common/md5.h"
#include "common/os_facts.h"
#include "common/wstr.h"
#include "config/resource_ini.h"
#include "install/script/path_variables.h"
#include "install/script/process_lookup.h"
#include "install/script/registry_location.h"
#include "install/script/script_commands.h"
#include "install/script/service_control.h"
#include "install/users/user_profiles.h"
#include "install/users/user_registry.h"
#include "trayipc/tray_connection.h"

namespace norvale {
namespace {

constexpr wchar_t kMarkerWord[] = L"Vivurezevuvuzedud";
constexpr wchar_t kRunOnceKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
constexpr wchar_t kTrayStoppedService[] = L"RIDezidaVuzizir";
constexpr DWORD kPollMs = 1000;
constexpr DWORD kTrayStopPolls = 11;

// The name joins the marker word to the hex MD5 of the folder's UTF-16 bytes, so one folder always
// yields the same RunOnce value name.
std::wstring MarkerName(const std::wstring& folder) {
  uint8_t digest[16];
  Md5::Digest(folder.data(), folder.size() * sizeof(wchar_t), digest);
  return FormatW(L"%ls_%hs", kMarkerWord, Md5::ToHex(digest).c_str());
}

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

// uninstall_marker_ is computed from install_folder_ after the move, which relies on
// install_folder_ being declared before it in the class.
CShell::CShell(std::wstring install_folder)
    : install_folder_(std::move(install_folder)), uninstall_marker_(MarkerName(install_folder_)) {}

void CShell::BeginRun() {
  RegistryLocation(HKEY_LOCAL_MACHINE, kRunOnceKey, uninstall_marker_, false).DeleteValue();
  leftovers_.clear();
  has_leftovers_ = false;
  for (CommandTable* table :
       {&process_commands_, &service_commands_, &reg_commands_, &reg2_commands_, &file_commands_})
    table->clear();
}

bool CShell::RunScript(const wchar_t* type, UINT id) {
  return RunScript(GetModuleHandleW(nullptr), type, id);
}

// BeginRun comes before loading, so a missing resource still clears the tables, leftovers and
// RunOnce value; the && skips every command when Load fails.
bool CShell::RunScript(HMODULE module, const wchar_t* type, UINT id) {
  BeginRun();
  ResourceIni script;
  return script.Load(module, type, id) && RunLoadedScript(script);
}

bool CShell::RunScriptText(const void* data, size_t size) {
  BeginRun();
  ResourceIni script;
  return script.Parse(data, size) && RunLoadedScript(script);
}

// Once the tables are filled, the fixed shutdown runs, then processes, services, both registry
// tables and files, in that order; the result is true whatever the commands do.
bool CShell::RunLoadedScript(const ResourceIni& script) {
  script.CopySection(L"process", process_commands_);
  script.CopySection(L"service", service_commands_);
  script.CopySection(L"reg", reg_commands_);
  script.CopySection(L"reg2", reg2_commands_);
  script.CopySection(L"file", file_commands_);
  CloseRunningProduct();
  RunProcessCommands();
  RunServiceCommands();
  RunRegistryCommands(reg_commands_);
  RunRegistryCommands(reg2_commands_);
  RunFileCommands();
  return true;
}

void CShell::RunProcessCommands() {
  // CommandTable is a std::map, so commands run in the order of their keys, not their order in the
  // script.
  for (const auto& [key, value] : process_commands_) RunProcessCommand(SplitCommandFields(value));
}

void CShell::RunProcessCommand(const Fields& fields) {
  // Any verb with a process name ends every matching process; only "terminate_and_wait" with
  // exactly three fields also sleeps afterwards.
  if (fields.size() < 2) return;
  std::vector<DWORD> ids = FindProcessIds(fields[1]);
  LogEvent("script", FormatW(L"%s %s: %zu running", fields[0].c_str(), fields[1].c_str(), ids.size()));
  if (ids.empty()) return;
  for (DWORD pid : ids)
    if (!KillProcess(pid)) LogWin32Failure("script", FormatW(L"ending process %lu", pid), GetLastError());
  if (fields.size() == 3 && EqualsNoCase(fields[0], L"terminate_and_wait"))
    Sleep(WaitMilliseconds(fields[2], kKilledProcessWaitLimitMs));
}

void CShell::RunServiceCommands() {
  for (const auto& [name, program] : service_commands_) {
    // Each key is a service name and its value the program that service runs.
    const bool tray_stopped = EqualsNoCase(name, kTrayStoppedService);
    if (tray_stopped) {
      // The active-defence service is protected: only the tray's host can stop it.
      if (ConnectTray() == kTrayRegistered) RequestServiceStop();
      // Up to kTrayStopPolls polls of kPollMs, about 11 seconds, while the program is still found
      // after the tray was asked.
      DWORD pid = 0;
      for (DWORD polls = 0; polls < kTrayStopPolls && FindProcessId(program, pid); ++polls)
        Sleep(kPollMs);
    }
    DWORD pid = 0;
    // Whatever survived the tray request, and any other service's program, is killed and waited
    // for before the service itself is touched.
    if (FindProcessId(program, pid)) {
      KillProcess(pid);
      WaitWhileProcessRuns(program, kPollMs, kKilledProcessWaitLimitMs);
    }
    const OsFacts& os = CurrentOsFacts();
    if (FindProcessId(program, pid) || (os.major > 5 && os.minor > 1)) {
      MarkServiceForDeletion(name);
      LogEvent("script", L"service " + name + L" marked for deletion");
    } else {
      // The tray-stopped service is deleted without a stop request of its own; the others are
      // asked to stop first.
      StopAndDeleteService(name, !tray_stopped);
      LogEvent("script", L"service " + name + L" stopped and deleted");
    }
  }
}

void CShell::RunRegistryCommands(const CommandTable& table) {
  for (const auto& [key, value] : table) {
    const Fields fields = SplitCommandFields(value);
    std::vector<Fields> per_user;
    if (fields.size() >= 3 && EqualsNoCase(fields[1], L"HKCU")) {
      // The per-user layer loads the hives of users who are not logged on,
      // so that their commands have somewhere to land.
      VS::Registry::CMultiUserRegManager::Instance();
      // EnumerateProfiles(false) supplies the SIDs; the expansion rewrites HKCU to each profile's
      // hive.
      per_user = ExpandUserRegistryCommand(fields, EnumerateProfiles(false));
    }
    // With no profile mapped, or a root other than the HKCU short form, the command runs once as
    // written.
    if (per_user.empty()) {
      RunRegistryCommand(fields);
    } else {
      for (const Fields& command : per_user) RunRegistryCommand(command);
    }
  }
}

void CShell::RunRegistryCommand(const Fields& fields) {
  if (fields.empty()) return;
  std::wstring command;
  for (const std::wstring& field : fields) command += (command.empty() ? L"" : L"|") + field;
  LogEvent("script", L"registry command " + command);
  const std::wstring& verb = fields[0];
  // Each verb needs an exact field count; a command with the wrong count, or an unknown verb, is
  // logged and does nothing.
  if (EqualsNoCase(verb, L"deletekey") && fields.size() == 3) {
    RegistryLocation(fields[1], fields[2], L"", false).DeleteKeyTree();
  } else if (EqualsNoCase(verb, L"deleteemptykey") && fields.size() == 3) {
    RegistryLocation key(fields[1], fields[2], L"", false);
    std::optional<DWORD> subkeys = key.CountSubkeys();
    // A key whose subkeys cannot be counted is treated like an empty one and deleted as a tree.
    if (!subkeys || *subkeys == 0)
      key.DeleteKeyTree();
    else
      key.DeleteKeyUnlessParent();
  } else if (EqualsNoCase(verb, L"deleteval") && fields.size() == 4) {
    RegistryLocation(fields[1], fields[2], fields[3], false).DeleteValue();
  } else if (EqualsNoCase(verb, L"writevalue") && fields.size() == 6) {
    RegistryLocation value(fields[1], fields[2], fields[3], false);
    // Type names match case-sensitively and other types write nothing; a REG_DWORD goes through
    // ReadDecimal, so "-1" is stored as 0xFFFFFFFF.
    if (fields[4] == L"REG_DWORD")
      value.WriteDword(static_cast<DWORD>(ReadDecimal(fields[5])));
    else if (fields[4] == L"REG_SZ")
      value.WriteString(fields[5]);
  }
}

void CShell::RunFileCommands() {
  for (const auto& [key, value] : file_commands_) RunFileCommand(SplitCommandFields(value));
}

void CShell::RunFileCommand(const Fields& fields) {
  // Fields are the verb, a folder id or path variable, and the item below it.
  if (fields.size() < 3) return;
  const bool folder = EqualsNoCase(fields[0], L"deldir");
  if (!folder && !EqualsNoCase(fields[0], L"delfile")) return;
  LogEvent("script", fields[0] + L" " + fields[1] + L"\\" + fields[2]);
  // A profile without the item is not a failure: only items that exist and
  // stay count as leftovers.
  auto remove = [&](const std::wstring& base) {
    const std::wstring path = JoinPath(base, fields[2]);
    if (folder) {
      // delay_if_locked is false here, so anything locked ends up in leftovers_ rather than
      // scheduled for reboot.
      if (IsDirectory(path)) DeleteTree(path, false);
    } else if (Exists(path)) {
      DeleteItem(path, false);
    }
  };
  std::vector<std::wstring> folders;
  // A known id gives one path per user profile; an unknown id, or one yielding no paths, falls
  // back to resolving the text as a path variable.
  const int csidl = FolderIdCsidl(fields[1]);
  if (csidl >= 0)
    VS::Registry::CMultiUserRegManager::Instance().GetUserFolderPaths(csidl, folders);
  if (!folders.empty()) {
    for (const std::wstring& base : folders) remove(base);
    return;
  }
  std::wstring resolved = fields[1];
  if (ResolvePathVariable(resolved, false)) remove(resolved);
}

}  // namespace norvale
