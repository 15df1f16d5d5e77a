// The script's service commands against real services: a service that never
// finishes stopping does not hold the install up, and a service whose program
// runs is ended, then deleted now or, on later Windows, left to the service
// manager to delete at the next start.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "common/os_facts.h"
#include "common/reg_key.h"
#include "common/unique_handle.h"
#include "install/script/process_lookup.h"
#include "install/script/script_engine.h"
#include "install/script/service_control.h"
#include "support/test_paths.h"

namespace norvale {
namespace {

constexpr wchar_t kService[] = L"NorvaleSlowStop";
constexpr wchar_t kProgram[] = L"install_slow_stop_service.exe";

// Creates (or finds) the slow service and starts it; the handle has every right.
UniqueService StartSlowService(SC_HANDLE manager) {
  const std::wstring command = L"\"" + test::BinFile(kProgram) + L"\"";
  UniqueService service(CreateServiceW(manager, kService, L"Norvale slow stop", SERVICE_ALL_ACCESS,
                                       SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START,
                                       SERVICE_ERROR_NORMAL, command.c_str(), nullptr, nullptr,
                                       nullptr, nullptr, nullptr));
  if (!service) return service;
  if (!StartServiceW(service.get(), 0, nullptr)) return UniqueService();
  SERVICE_STATUS status = {};
  for (int i = 0; i < 100 && QueryServiceStatus(service.get(), &status) &&
                  status.dwCurrentState != SERVICE_RUNNING;
       ++i)
    Sleep(50);
  return status.dwCurrentState == SERVICE_RUNNING ? std::move(service) : UniqueService();
}

TEST(ServiceCommandsTest, StopWaitEndsAtItsLimit) {
  UniqueService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  ASSERT_TRUE(manager);
  UniqueService service = StartSlowService(manager.get());
  ASSERT_TRUE(service);

  const DWORD start = GetTickCount();
  StopAndDeleteService(kService, true);
  const DWORD took = GetTickCount() - start;
  EXPECT_GE(took, 29500u) << "thirty seconds";
  EXPECT_LE(took, 35000u);
  SERVICE_STATUS status = {};
  ASSERT_TRUE(QueryServiceStatus(service.get(), &status));
  EXPECT_EQ(status.dwCurrentState, static_cast<DWORD>(SERVICE_STOP_PENDING))
      << "still stopping when the wait gave up";
  // Clean up for the next test: end the program, let the manager drop it.
  DWORD pid = 0;
  if (FindProcessId(kProgram, pid)) KillProcess(pid);
  WaitWhileProcessRuns(kProgram, 100, 10000);
}

TEST(ServiceCommandsTest, RunningServiceIsEndedThenDeletedOrMarked) {
  struct Case {
    DWORD major, minor;
    bool deleted_now;
    const char* proves;
  };
  const Case cases[] = {
      {6, 1, true, "Windows 7: stopped and deleted"},
      {6, 2, false, "Windows 8 and later: disabled and flagged for the next start"},
  };
  const std::wstring script = std::wstring(L"\xFEFF[service]\r\n") + kService + L"=" + kProgram +
                              L"\r\n";
  for (const Case& c : cases) {
    UniqueService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    ASSERT_TRUE(manager);
    ASSERT_TRUE(StartSlowService(manager.get())) << c.proves;
    OsFacts facts = ReadSystemOsFacts();
    facts.major = c.major;
    facts.minor = c.minor;
    OverrideOsFacts(&facts);
    CShell shell(L"C:\\Program Files\\Norvale\\Vanta Security");
    ASSERT_TRUE(shell.RunScriptText(script.data(), script.size() * sizeof(wchar_t)));
    OverrideOsFacts(nullptr);

    DWORD pid = 0;
    EXPECT_FALSE(FindProcessId(kProgram, pid)) << c.proves;
    UniqueService service(OpenServiceW(manager.get(), kService, SERVICE_ALL_ACCESS));
    EXPECT_EQ(!service, c.deleted_now) << c.proves;
    if (!c.deleted_now) {
      RegKey key;
      ASSERT_EQ(key.Open(HKEY_LOCAL_MACHINE,
                         std::wstring(L"SYSTEM\\CurrentControlSet\\Services\\") + kService,
                         KEY_QUERY_VALUE),
                ERROR_SUCCESS);
      EXPECT_EQ(key.ReadDword(L"Start"), std::optional<DWORD>(SERVICE_DISABLED)) << c.proves;
      EXPECT_EQ(key.ReadDword(L"DeleteFlag"), std::optional<DWORD>(1)) << c.proves;
    }
    if (service) DeleteService(service.get());
  }
}

}  // namespace
}  // namespace norvale
