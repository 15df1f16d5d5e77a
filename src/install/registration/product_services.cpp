// Registration and start of the product's services.
#include "install/registration/product_services.h"

#include "common/reg_key.h"
#include "common/unique_handle.h"
#include "common/wstr.h"
#include "install/files/installed_file.h"
#include "install/procedure/install_steps.h"
#include "install/script/process_lookup.h"
#include "install/script/service_control.h"
#include "productlib/trusted_files.h"
#include "trayipc/tray_connection.h"

namespace norvale {
namespace {

constexpr wchar_t kServicesKey[] = L"SYSTEM\\CurrentControlSet\\Services\\";
constexpr wchar_t kDefenseService[] = L"RIDezidaVuzizir";

bool ServiceProgramRunning() {
  DWORD pid = 0;
  return IsProcessRunning(kServiceProgramName, pid);
}

// Checks up to `checks` times, `slice_ms` apart, whether the service program
// has ended.
void WaitForServiceProgramEnd(int checks, DWORD slice_ms) {
  for (int i = 0; i < checks && ServiceProgramRunning(); ++i) Sleep(slice_ms);
}

// Runs the program with " /install" (hidden) and waits for it in slices.
// True when it ended within the wait.
bool RunSelfRegistration(const std::wstring& program, const ServiceWaits& waits) {
  std::wstring command = L"\"" + program + L"\" /install";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION info = {};
  // Product programs start only once vouched for: the elevated installer
  // must not run a file it cannot vouch for. An untrusted program is not run
  // and its service not started.
  if (!CreateProcessChecked(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            nullptr, &startup, &info))
    return false;
  UniqueHandle process(info.hProcess), thread(info.hThread);
  for (int i = 0; i < waits.install_slices; ++i) {
    if (WaitForSingleObject(thread.get(), waits.slice_ms) == WAIT_OBJECT_0) return true;
  }
  return false;
}

bool StartWithArgument(const std::wstring& name, const wchar_t* argument) {
  UniqueService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager) return false;
  UniqueService service(OpenServiceW(manager.get(), name.c_str(), SERVICE_START));
  if (!service) return false;
  const wchar_t* arguments[] = {argument};
  return StartServiceW(service.get(), 1, arguments) != FALSE;
}

}  // namespace

bool ResetServiceKey(const std::wstring& name, const std::wstring& image_path) {
  RegKey key;
  if (key.Open(HKEY_LOCAL_MACHINE, kServicesKey + name, KEY_QUERY_VALUE | KEY_SET_VALUE) !=
      ERROR_SUCCESS)
    return false;
  if (key.HasValue(L"DeleteFlag")) {
    if (key.DeleteValue(L"DeleteFlag") != ERROR_SUCCESS) key.WriteDword(L"DeleteFlag", 0);
    if (key.ReadDword(L"Start")) key.WriteDword(L"Start", SERVICE_AUTO_START);
  }
  if (key.ReadString(L"ImagePath", 2048)) {
    // Quoted: an unquoted path with blanks lets Windows start "C:\Program.exe".
    key.WriteString(L"ImagePath", L"\"" + image_path + L"\"");
  }
  return true;
}

bool SetServiceStartType(const std::wstring& name, DWORD start_type) {
  UniqueService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager) return false;
  UniqueService service(OpenServiceW(manager.get(), name.c_str(), SERVICE_CHANGE_CONFIG));
  if (!service) return false;
  return ChangeServiceConfigW(service.get(), SERVICE_NO_CHANGE, start_type, SERVICE_NO_CHANGE,
                              nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr) != FALSE;
}

// The registration's name for the script engine's kill.
bool TerminateProcessById(DWORD pid) { return KillProcess(pid); }

void InstallServices(const std::wstring& install_folder, bool update_mode,
                     const ServiceWaits& waits) {
  StopAndDeleteService(L"VXService", true);
  DWORD pid = 0;
  if (IsProcessRunning(L"VXService.exe", pid)) TerminateProcessById(pid);

  if (update_mode) {
    // The running product's tray service stops the service it hosts.
    if (ConnectTray() == kTrayRegistered) RequestServiceStop();
    WaitForServiceProgramEnd(waits.stop_checks, waits.slice_ms);
  }
  if (IsProcessRunning(kServiceProgramName, pid)) {
    TerminateProcessById(pid);
    WaitForServiceProgramEnd(waits.kill_checks, waits.slice_ms);
  }

  const wchar_t kProgram[] = L"safemon\\RIDezidaVuzizir.exe";
  const std::wstring program = JoinPath(install_folder, kProgram);
  // The program runs elevated and becomes a LocalSystem service: only the
  // file this run installed, held until the service has started from it.
  CHeldInstalledFile held;
  if (!AcceptProof("services", program, ProveInstalledFile(install_folder, kProgram, held))) return;
  ResetServiceKey(kDefenseService, program);
  if (!RunSelfRegistration(program, waits)) return;
  SetServiceStartType(kDefenseService, SERVICE_AUTO_START);
  StartWithArgument(kDefenseService, L"install");
}

}  // namespace norvale
