// A sibling product's uninstall that waits for a reboot ("sdel" in RunOnce):
// the install must not run before that reboot. After it, the installer runs
// again once ("/post") and, in the background, waits for a quiet system.
#include <windows.h>

#include "common/reg_key.h"
#include "common/unique_handle.h"
#include "common/wstr.h"
#include "config/installer_config.h"
#include "install/checks/conflict_products.h"
#include "install/checks/pending_reboot.h"
#include "install/files/reboot.h"
#include "install/procedure/install_host.h"
#include "productlib/trusted_files.h"

namespace norvale {
namespace {

const wchar_t kRunOnce[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce";

bool DefaultRestart() { return RebootSystem(); }

PendingRebootActions g_actions = {&DefaultRestart};

std::wstring OwnPath() {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return n == 0 || n >= MAX_PATH ? std::wstring() : std::wstring(path, n);
}

bool SiblingUninstallPending() {
  RegKey key;
  return key.Open(HKEY_LOCAL_MACHINE, kRunOnce, KEY_QUERY_VALUE) == ERROR_SUCCESS &&
         key.HasValue(L"sdel");
}

// Starts this program again in the background to wait for a quiet system.
bool RelaunchWaiting(const std::wstring& self) {
  std::wstring command_line = FormatW(L" /%s:%s", L"post", L"wait");
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOW;
  PROCESS_INFORMATION process = {};
  // The checked start: the installer's own file is started again only when
  // it can be vouched for.
  if (!CreateProcessChecked(self.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0,
                            nullptr, nullptr, &startup, &process))
    return false;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

// Registers this program to run once with "/post" after the restart. The data
// carries no terminator: its size is the character count times two.
void RegisterPostRun(const std::wstring& self) {
  RegKey key;
  if (key.Create(HKEY_LOCAL_MACHINE, kRunOnce, KEY_SET_VALUE) != ERROR_SUCCESS) return;
  std::wstring command = L"\"" + self + L"\" /post";
  key.WriteBinary(L"Norvalevs", command.data(), static_cast<DWORD>(command.size() * 2), REG_SZ);
}

}  // namespace

void SetPendingRebootActions(const PendingRebootActions& actions) {
  g_actions.restart = actions.restart ? actions.restart : &DefaultRestart;
}

bool CheckPendingReboot(IInstallHost& host, bool post, bool post_wait, int* exit_code,
                        const std::wstring& self_path) {
  std::wstring self = self_path.empty() ? OwnPath() : self_path;
  bool pending = SiblingUninstallPending();
  ConflictRecord record = ConflictRow(pending ? 5 : 0);
  if (exit_code) *exit_code = record.exit_code;

  if (post) {
    if (!post_wait && RelaunchWaiting(self)) return false;
    if (!pending) return true;
    host.Tell(record.message_key.c_str());
    return false;
  }

  if (!pending) return true;
  if (host.Confirm(L"NEED_REBOOT")) {
    RegisterPostRun(self);
    g_actions.restart();
  }
  return false;
}

}  // namespace norvale
