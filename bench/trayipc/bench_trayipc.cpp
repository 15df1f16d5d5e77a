// Tray IPC figures under Wine: ConnectTray (connect, register with the
// service's callback, auth key), one ping round trip, and a bare named-pipe
// write/read round trip, all between this process and the stand-in tray
// service (VXTraySvc.exe beside this program, started as a service).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TPipe.h>

#include "common/unique_handle.h"
#include "trayipc/callback_server.h"
#include "trayipc/pipe_names.h"
#include "trayipc/service_pipe.h"
#include "trayipc/tray_connection.h"
#include "trayipc/vxtray_contract.h"

namespace {

using namespace norvale;
// Runs per figure; with 100, Report reads the median at index 50 and p90 at index 90.
constexpr int kRuns = 100;

// Microseconds from the performance counter's own origin, so only differences mean anything; the
// frequency is queried once, on the first call.
double NowUs() {
  static LARGE_INTEGER frequency = [] { LARGE_INTEGER f; QueryPerformanceFrequency(&f); return f; }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart * 1e6 / frequency.QuadPart;
}

// Takes the times by value, so sorting here leaves the caller's vector in run order.
void Report(const char* what, std::vector<double> us) {
  std::sort(us.begin(), us.end());
  std::printf("%-34s median %8.1f us   min %8.1f   p90 %8.1f   (%zu runs)\n", what, us[us.size() / 2],
              us.front(), us[us.size() * 9 / 10], us.size());
}

// Registers the service from VXTraySvc.exe beside this program, starts it with /echo, then polls
// for the running state up to 200 times 25 ms, about 5 s.
bool StartTrayService() {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  // Keeps the module path up to and including its last backslash, then appends the service's file
  // name.
  std::wstring service_exe = std::wstring(self, wcsrchr(self, L'\\') + 1) + L"VXTraySvc.exe";
  std::wstring command = L"\"" + service_exe + L"\"";
  UniqueService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  UniqueService service(CreateServiceW(manager.get(), L"VXTraySvc", L"VXTraySvc", SERVICE_ALL_ACCESS,
                                       SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START,
                                       SERVICE_ERROR_NORMAL, command.c_str(), nullptr, nullptr,
                                       nullptr, nullptr, nullptr));
  // Creation fails when the service is left from an earlier run, so the existing one is opened
  // instead.
  if (!service) service.reset(OpenServiceW(manager.get(), L"VXTraySvc", SERVICE_ALL_ACCESS));
  const wchar_t* arguments[] = {L"/echo"};
  if (!service || !StartServiceW(service.get(), 1, arguments)) return false;
  for (int i = 0; i < 200; ++i) {
    SERVICE_STATUS status = {};
    if (QueryServiceStatus(service.get(), &status) && status.dwCurrentState == SERVICE_RUNNING) return true;
    Sleep(25);
  }
  return false;
}

}  // namespace

int main() {
  if (!StartTrayService()) {
    std::printf("the stand-in tray service did not start\n");
    return 1;
  }
  // The callback server must be up and its port known before any Connect, since registering hands
  // the service this callback.
  InitCallbackServer();
  StartCallbackServer();
  while (CallbackPortHandle() == 0) Sleep(10);
  Sleep(200);  // let the service's pipe come up

  std::vector<double> connect;
  for (int i = 0; i < kRuns; ++i) {
    // A fresh connection per run, so each figure covers the whole connect and registration; any
    // answer other than kTrayRegistered stops the benchmark.
    TrayConnection connection;
    double start = NowUs();
    int result = connection.Connect();
    connect.push_back(NowUs() - start);
    if (result != kTrayRegistered) {
      std::printf("ConnectTray answered %d\n", result);
      return 1;
    }
  }
  Report("ConnectTray (register + callback)", connect);

  using namespace apache::thrift;
  // A separate Thrift client on the service pipe, buffered over the binary protocol, so each ping
  // figure covers serialisation plus one pipe round trip.
  HANDLE pipe = OpenServicePipe(L"\\\\.\\pipe\\" + ServicePipeName());
  auto transport = std::make_shared<transport::TBufferedTransport>(std::make_shared<transport::TPipe>(pipe));
  vxtray::VXTrayServiceClient client(std::make_shared<protocol::TBinaryProtocol>(transport));
  std::vector<double> ping;
  try {
    client.ping(0);  // first call outside the figures
    for (int i = 0; i < kRuns; ++i) {
      double start = NowUs();
      client.ping(i);
      ping.push_back(NowUs() - start);
    }
  } catch (const TException& e) {
    std::printf("ping failed: %s\n", e.what());
    return 1;
  }
  Report("ping round trip (Thrift)", ping);

  // The echo pipe is the service's plain pipe, opened exclusively for read and write, giving the
  // floor under the Thrift round trip.
  UniqueFile echo(CreateFileW(L"\\\\.\\pipe\\VXTraySvcEcho", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr));
  if (!echo) {
    std::printf("echo pipe: %lu\n", GetLastError());
    return 1;
  }
  // The size of a ping call on the wire.
  char message[33] = {};
  char answer[sizeof(message)];
  std::vector<double> bare;
  // Runs kRuns + 1 times and drops the first round trip (i == 0), like the untimed first ping, so
  // bare holds kRuns figures.
  for (int i = 0; i <= kRuns; ++i) {
    double start = NowUs();
    DWORD count = 0, got = 0;
    // One write of 33 bytes, then reads until all 33 come back, since a single ReadFile may return
    // fewer; a failed read also ends the loop.
    WriteFile(echo.get(), message, sizeof(message), &count, nullptr);
    while (got < sizeof(message) && ReadFile(echo.get(), answer + got, sizeof(answer) - got, &count, nullptr)) got += count;
    if (i > 0) bare.push_back(NowUs() - start);
  }
  Report("bare pipe write/read round trip", bare);
  // The ping transport is closed before the callback server is stopped and released.
  transport->close();
  StopCallbackServer();
  ReleaseCallbackServer();
  return 0;
}
