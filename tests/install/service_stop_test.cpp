// A service that never finishes stopping does not hold the install up: the
// wait ends at its limit and the service is deleted (the manager removes it
// once it stops).
#include <gtest/gtest.h>

#include <windows.h>

#include "common/unique_handle.h"
#include "install/service_control.h"
#include "support/test_paths.h"

namespace norvale {
namespace {

TEST(ServiceStopTest, StopWaitEndsAtItsLimit) {
  UniqueService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  ASSERT_TRUE(manager);
  const std::wstring command = L"\"" + test::BinFile(L"install_slow_stop_service.exe") + L"\"";
  UniqueService service(CreateServiceW(manager.get(), L"NorvaleSlowStop", L"Norvale slow stop",
                                       SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                       SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, command.c_str(),
                                       nullptr, nullptr, nullptr, nullptr, nullptr));
  ASSERT_TRUE(service);
  ASSERT_TRUE(StartServiceW(service.get(), 0, nullptr));
  SERVICE_STATUS status = {};
  for (int i = 0; i < 100 && QueryServiceStatus(service.get(), &status) &&
                  status.dwCurrentState != SERVICE_RUNNING;
       ++i)
    Sleep(50);
  ASSERT_EQ(status.dwCurrentState, static_cast<DWORD>(SERVICE_RUNNING));

  const DWORD start = GetTickCount();
  StopAndDeleteService(L"NorvaleSlowStop", true);
  const DWORD took = GetTickCount() - start;
  EXPECT_GE(took, kServiceStopWaitLimitMs - 500);
  EXPECT_LE(took, kServiceStopWaitLimitMs + 5000);
  ASSERT_TRUE(QueryServiceStatus(service.get(), &status));
  EXPECT_EQ(status.dwCurrentState, static_cast<DWORD>(SERVICE_STOP_PENDING))
      << "still stopping when the wait gave up";
}

}  // namespace
}  // namespace norvale
