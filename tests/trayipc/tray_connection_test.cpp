// The installer's tray connection against the stand-in tray service running
// as a real Windows service in the prefix: two processes over real pipes,
// checked by what the service, the tray program and the active-defence
// service recorded.
#include <gtest/gtest.h>

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TPipe.h>

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "common/reg_key.h"
#include "common/unique_handle.h"
#include "common/wstr.h"
#include "standin_record.h"
#include "support/session_probe.h"
#include "support/run_program.h"
#include "support/test_paths.h"
#include "trayipc/callback_server.h"
#include "trayipc/pipe_names.h"
#include "trayipc/tray_connection.h"
#include "trayipc/vxtray_contract.h"

namespace norvale {
namespace test {
namespace {

using standin::ClearCalls;
using standin::ReadCallsOf;

constexpr wchar_t kTrayService[] = L"VXTraySvc";
constexpr wchar_t kDefenseService[] = L"RIDezidaVuzizir";
// SetRefusal writes RefuseRegistration under this key in the 32-bit view. With 1 written there,
// the refusal test expects Connect to give kTrayRefused.
constexpr wchar_t kRefuseKey[] = L"SOFTWARE\\NorvaleStandIn\\TrayService";

// Gives 0 when the service cannot be opened or queried. No SERVICE_* state is 0, so WaitForState
// keeps polling in that case.
DWORD ServiceState(const wchar_t* name) {
  UniqueService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  UniqueService service(OpenServiceW(manager.get(), name, SERVICE_QUERY_STATUS));
  SERVICE_STATUS status = {};
  if (!service || !QueryServiceStatus(service.get(), &status)) return 0;
  return status.dwCurrentState;
}

// Makes 200 polls with 50 ms pauses, so it waits about 10 s before giving up.
bool WaitForState(const wchar_t* name, DWORD state) {
  for (int i = 0; i < 200; ++i) {
    if (ServiceState(name) == state) return true;
    Sleep(50);
  }
  return false;
}

bool StartAndWait(const wchar_t* name) {
  UniqueService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  UniqueService service(OpenServiceW(manager.get(), name, SERVICE_START));
  if (!service) return false;
  // A service that is already running counts as started, so a service left running by an earlier
  // test or run does not fail the start.
  if (!StartServiceW(service.get(), 0, nullptr) && GetLastError() != ERROR_SERVICE_ALREADY_RUNNING) {
    return false;
  }
  return WaitForState(name, SERVICE_RUNNING);
}

bool StopAndWait(const wchar_t* name) {
  UniqueService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  UniqueService service(OpenServiceW(manager.get(), name, SERVICE_STOP));
  SERVICE_STATUS status = {};
  // The result of the stop request is not checked; only the wait decides, so a service that is
  // already stopped still gives true.
  if (service) ControlService(service.get(), SERVICE_CONTROL_STOP, &status);
  return WaitForState(name, SERVICE_STOPPED);
}

// A failed ASSERT here returns only from this helper, and the calling test goes on.
void SetRefusal(bool refuse) {
  RegKey key;
  ASSERT_EQ(ERROR_SUCCESS, key.Create(HKEY_LOCAL_MACHINE, kRefuseKey, KEY_SET_VALUE, RegView::k32));
  ASSERT_EQ(ERROR_SUCCESS, key.WriteDword(L"RefuseRegistration", refuse ? 1 : 0));
}

std::vector<std::wstring> ServiceCalls(const wchar_t* entry) { return ReadCallsOf(L"VXTraySvc.exe", entry); }

std::wstring Line(const wchar_t* entry, const std::wstring& arguments) {
  return std::wstring(L"VXTraySvc.exe\t") + entry + L"\t" + arguments;
}

class TrayConnectionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Each /install run must exit with 0. Only the tray service is started here; the
    // active-defence service is started by the test that stops it.
    ASSERT_EQ(0u, RunProgram(BinFile(L"VXTraySvc.exe"), L"/install"));
    ASSERT_EQ(0u, RunProgram(BinFile(L"RIDezidaVuzizir.exe"), L"/install"));
    ASSERT_TRUE(StartAndWait(kTrayService));
  }
  static void TearDownTestSuite() {
    // The connection and the callback server are shared through ConnectTray and
    // EnsureCallbackServer by every test, so they are ended once, after the last test.
    CloseTrayConnection();
    StopCallbackServer();
    ReleaseCallbackServer();
  }
  // Clearing the records before each test lets the exact-vector checks see only this test's calls.
  void SetUp() override { ClearCalls(); }

  // The installer starts its callback server at start-up; the first test
  // runs before that on purpose.
  static void EnsureCallbackServer() {
    // Each later test calls these again, so a repeated init and start must also answer 1.
    ASSERT_EQ(1, InitCallbackServer());
    ASSERT_EQ(1, StartCallbackServer());
  }
};

// Runs first (tests of one file run in order): no callback server exists yet.
TEST_F(TrayConnectionTest, RegistersAfterAboutTwoSecondsWhenNoPortHandleComes) {
  TrayConnection connection;
  DWORD start = GetTickCount();
  // With no port handle to poll for, Connect waits it out. The bounds of 1900 to 5000 ms allow for
  // a loaded machine.
  EXPECT_EQ(kTrayRegistered, connection.Connect());
  DWORD elapsed = GetTickCount() - start;
  EXPECT_GE(elapsed, 1900u);
  EXPECT_LT(elapsed, 5000u);
  // The last polled value and no pipe of its own: nothing to call back.
  EXPECT_EQ(std::vector<std::wstring>{Line(L"RegisterClient", FormatW(L"\t%lu\t0\t1", GetCurrentProcessId()))},
            ServiceCalls(L"RegisterClient"));
  // No pipe was registered, so the service had nothing to call back.
  EXPECT_TRUE(ServiceCalls(L"TestValueClient").empty());
}

TEST_F(TrayConnectionTest, RegistersWithItsOwnPipeAuthenticatesAndAnswersTheCallback) {
  EnsureCallbackServer();
  TrayConnection connection;
  ASSERT_EQ(kTrayRegistered, connection.Connect());
  EXPECT_TRUE(connection.registered());
  // The port handle and pipe path are read after Connect, and the RegisterClient record must carry
  // these same values.
  int32_t port = CallbackPortHandle();
  EXPECT_NE(0, port);
  std::wstring own_pipe = CallbackPipePath();
  // rfind with position 0 checks that the path starts with the pipe prefix.
  EXPECT_EQ(0u, own_pipe.rfind(L"\\\\.\\pipe\\{", 0)) << own_pipe;
  DWORD pid = GetCurrentProcessId();
  EXPECT_EQ(std::vector<std::wstring>{Line(L"RegisterClient", FormatW(L"%ls\t%lu\t%d\t1", own_pipe.c_str(), pid, port))},
            ServiceCalls(L"RegisterClient"));
  EXPECT_EQ(std::vector<std::wstring>{Line(L"SetAuthKey", FormatW(L"%lu\t5214", pid))}, ServiceCalls(L"SetAuthKey"));
  // The service's callback reached the installer's server and got its value back.
  EXPECT_EQ(std::vector<std::wstring>{Line(L"TestValueClient", L"5\t5")}, ServiceCalls(L"TestValueClient"));

  // A second connect on the registered connection sends nothing.
  size_t recorded = standin::ReadCalls().size();
  // The total count of records is compared, so a call to any entry point on the second Connect
  // would show.
  EXPECT_EQ(kTrayRegistered, connection.Connect());
  EXPECT_EQ(recorded, standin::ReadCalls().size());
}

TEST_F(TrayConnectionTest, RefusedRegistrationSendsNothingMore) {
  EnsureCallbackServer();
  // EXPECT failures do not end the test, so the reset to false at the end still runs and later
  // tests get an accepting service.
  SetRefusal(true);
  TrayConnection connection;
  EXPECT_EQ(kTrayRefused, connection.Connect());
  EXPECT_FALSE(connection.registered());
  EXPECT_EQ(kTrayRefused, connection.Connect()) << "connected, so nothing is sent again";
  EXPECT_EQ(1u, ServiceCalls(L"RegisterClient").size());
  EXPECT_TRUE(ServiceCalls(L"SetAuthKey").empty());
  EXPECT_TRUE(ServiceCalls(L"TestValueClient").empty());
  SetRefusal(false);
}

// The stand-in tray's notification icon.
bool IconExists(HWND window) { return test::TrayIconExists(window, 5769); }

TEST_F(TrayConnectionTest, TrayExitRequestEndsTheTrayProgram) {
  EnsureCallbackServer();
  // The path is quoted so that spaces in the bin folder survive the command-line split.
  std::wstring command = L"\"" + BinFile(L"NorvaleTray.exe") + L"\"";
  STARTUPINFOW startup = {sizeof(startup)};
  PROCESS_INFORMATION process = {};
  ASSERT_TRUE(CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &process));
  UniqueHandle process_handle(process.hProcess);
  UniqueHandle thread_handle(process.hThread);
  HWND tray = nullptr;
  // Polls for the tray's window class for about 10 s.
  for (int i = 0; i < 200 && !tray; ++i, Sleep(50)) tray = FindWindowW(L"VXNorvaleSafeMonClass", nullptr);
  ASSERT_NE(nullptr, tray);
  // Checking the icon before the exit gives meaning to the check after it that the icon is gone.
  EXPECT_TRUE(IconExists(tray));

  ASSERT_EQ(kTrayRegistered, ConnectTray());
  EXPECT_TRUE(IsTrayRegistered());
  EXPECT_EQ(1, RequestTrayExit());
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process_handle.get(), 10000));
  // Starts at 1 so that a failed GetExitCodeProcess cannot pass as an exit code of 0.
  DWORD exit_code = 1;
  GetExitCodeProcess(process_handle.get(), &exit_code);
  EXPECT_EQ(0u, exit_code);
  EXPECT_FALSE(IconExists(tray));

  // The three records trace one request in order: the service's SendMsg2Users, the tray's
  // WM_COPYDATA and then its WM_CLOSE.
  EXPECT_EQ(std::vector<std::wstring>{Line(L"SendMsg2Users", L"-1\tVXNorvaleSafeMonClass\t\t74\t0\t0\t0x45584954\t0\t0")},
            ServiceCalls(L"SendMsg2Users"));
  EXPECT_EQ(std::vector<std::wstring>{L"NorvaleTray.exe\tWM_COPYDATA\t0x45584954\t0x0"},
            ReadCallsOf(L"NorvaleTray.exe", L"WM_COPYDATA"));
  EXPECT_EQ(std::vector<std::wstring>{L"NorvaleTray.exe\tWM_CLOSE\t0x0"}, ReadCallsOf(L"NorvaleTray.exe", L"WM_CLOSE"));
}

TEST_F(TrayConnectionTest, ServiceStopRequestStopsTheActiveDefenceService) {
  EnsureCallbackServer();
  // Started here, because the suite set-up only installs it.
  ASSERT_TRUE(StartAndWait(kDefenseService));
  ASSERT_EQ(kTrayRegistered, ConnectTray());
  EXPECT_EQ(1, RequestServiceStop());
  // The stop shows only through the state in the service control manager, polled for up to about
  // 10 s.
  EXPECT_TRUE(WaitForState(kDefenseService, SERVICE_STOPPED));
  EXPECT_EQ(std::vector<std::wstring>{Line(L"stopService", L"1")}, ServiceCalls(L"stopService"));
}

// Runs last: it stops the tray service.
TEST_F(TrayConnectionTest, WithoutTheServiceEveryCallFailsPromptly) {
  EnsureCallbackServer();
  // Closing the shared connection first leaves both requests without a connection, as their
  // messages state.
  CloseTrayConnection();
  ASSERT_TRUE(StopAndWait(kTrayService));
  EXPECT_EQ(kTrayIpcError, RequestTrayExit()) << "never connected";
  EXPECT_EQ(kTrayIpcError, RequestServiceStop()) << "never connected";
  DWORD start = GetTickCount();
  EXPECT_EQ(kTrayIpcError, ConnectTray());
  // With the service gone, the connect must fail in under 1 s, unlike the two-second wait in the
  // first test.
  EXPECT_LT(GetTickCount() - start, 1000u);
  EXPECT_FALSE(IsTrayRegistered());
  EXPECT_EQ(kTrayIpcError, RequestTrayExit());
}

}  // namespace
}  // namespace test
}  // namespace norvale

namespace norvale {
namespace test {
namespace {

// Installer.exe itself serves the callback pipe while it runs and takes it
// down when it ends: the service's callback reaches a running silent install.
TEST(InstallerCallbackServer, ServesWhileTheInstallerRuns) {
  std::wstring command = L"\"" + BinFile(L"Installer.exe") + L"\" /s:C:\\Apps\\";
  STARTUPINFOW startup = {sizeof(startup)};
  PROCESS_INFORMATION process = {};
  ASSERT_TRUE(CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &process));
  UniqueHandle process_handle(process.hProcess);
  UniqueHandle thread_handle(process.hThread);
  // The installer's pipe name comes from the child's process id and this volume's serial.
  std::string pipe = WideToUtf8(ClientPipeNameFor(process.dwProcessId, WindowsVolumeSerial()));

  using namespace apache::thrift;
  int32_t answer = 0;
  // Makes up to 100 attempts, sleeping 50 ms after each failure, while the installer sets up its
  // pipe. An answer of 0 means no reply yet, since TestValueClient gives back its first argument,
  // 5.
  for (int attempt = 0; attempt < 100 && answer == 0; ++attempt) {
    try {
      auto transport = std::make_shared<transport::TBufferedTransport>(std::make_shared<transport::TPipe>(pipe));
      vxtray::VXTrayClientClient client(std::make_shared<protocol::TBinaryProtocol>(transport));
      transport->open();
      answer = client.TestValueClient(5, 0);
      transport->close();
    } catch (const TException&) {
      Sleep(50);
    }
  }
  EXPECT_EQ(5, answer);
  // Allows up to 120 s for the silent install to finish.
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process_handle.get(), 120000));
  // Once the installer has ended, opening its pipe must fail.
  UniqueFile gone(CreateFileA(pipe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  EXPECT_FALSE(gone.valid()) << "the pipe ends with the installer";
}

}  // namespace
}  // namespace test
}  // namespace norvale
