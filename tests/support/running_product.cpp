// The product running from an install folder, for tests of its shutdown.
#include "support/running_product.h"

#include "common/wstr.h"
#include "support/run_program.h"
#include "support/test_paths.h"

namespace norvale::test {

const wchar_t* const kRunningProductPrograms[] = {
    L"VIRiziRozo.exe",        L"Quillnote.exe",        L"LiveUpdateNorvale.exe",
    L"RIZedazadu.exe",        L"Mendbolt.exe",         L"NorvaleVsLiveUpd.exe",
    L"NorvaleDownloads.exe",  L"partrenew.exe",        L"safemon\\RURavuZuze.exe",
    L"safemon\\NorvaleTray.exe",
};
// The count comes from the array's size, so adding a path needs no other change.
const size_t kRunningProductProgramCount =
    sizeof(kRunningProductPrograms) / sizeof(kRunningProductPrograms[0]);

RunningProduct::~RunningProduct() {
  for (Program& program : programs_) {
    // Only a program still running at a zero-time check is ended, with exit code 0, and then
    // waited for up to 5 s.
    if (WaitForSingleObject(program.process.get(), 0) == WAIT_TIMEOUT) {
      TerminateProcess(program.process.get(), 0);
      WaitForSingleObject(program.process.get(), 5000);
    }
  }
}

bool RunningProduct::Start(const std::wstring& install_folder) {
  for (size_t i = 0; i < kRunningProductProgramCount; ++i) {
    const std::wstring path = JoinPath(install_folder, kRunningProductPrograms[i]);
    std::wstring command = L"\"" + path + L"\" /resident";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    // Each program starts with the install folder as its working folder; a failure returns at
    // once, leaving the earlier programs in programs_ for the destructor to end.
    if (!CreateProcessW(path.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                        install_folder.c_str(), &startup, &info))
      return false;
    CloseHandle(info.hThread);
    programs_.push_back({kRunningProductPrograms[i], UniqueHandle(info.hProcess)});
    // The result of the idle wait is ignored, so a program still not idle after 10 s does not fail
    // Start.
    WaitForInputIdle(info.hProcess, 10000);
  }
  return true;
}

bool RunningProduct::StartService(const std::wstring& program, const wchar_t* service_name) {
  if (RunProgram(program, L"/install") != std::optional<DWORD>(0)) return false;
  UniqueService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  UniqueService service(
      OpenServiceW(manager.get(), service_name, SERVICE_START | SERVICE_QUERY_STATUS));
  // If the manager could not be opened, the service cannot be opened either, so both failures end
  // here.
  if (!service || !::StartServiceW(service.get(), 0, nullptr)) return false;
  // 100 polls of 50 ms give the service about 5 s to reach the running state.
  for (int polls = 0; polls < 100; ++polls) {
    SERVICE_STATUS status = {};
    if (QueryServiceStatus(service.get(), &status) && status.dwCurrentState == SERVICE_RUNNING)
      return true;
    Sleep(50);
  }
  return false;
}

bool RunningProduct::StartDefenseService(const std::wstring& install_folder) {
  return StartService(JoinPath(install_folder, L"safemon\\RIDezidaVuzizir.exe"),
                      L"RIDezidaVuzizir");
}

bool RunningProduct::StartTrayService() {
  return StartService(BinFile(L"VXTraySvc.exe"), L"VXTraySvc");
}

std::vector<std::wstring> RunningProduct::StillRunning(DWORD wait_ms) const {
  std::vector<std::wstring> running;
  // One deadline covers all programs, so the whole call waits about wait_ms in total, not wait_ms
  // for each.
  const DWORD deadline = GetTickCount() + wait_ms;
  for (const Program& program : programs_) {
    DWORD now = GetTickCount();
    // The signed view turns a passed deadline into zero: deadline 1000 and now 1010 give -10, so
    // the wait only checks.
    DWORD left = static_cast<LONG>(deadline - now) > 0 ? deadline - now : 0;
    if (WaitForSingleObject(program.process.get(), left) != WAIT_OBJECT_0)
      running.push_back(program.relative_path);
  }
  return running;
}

}  // namespace norvale::test
