// The stand-in of the product's tray service, "VXTraySvc.exe": a Windows
// service that serves the tray contract on the service pipe name of this
// machine with the same Thrift library the installer uses. "/install"
// registers it as the demand-start service "VXTraySvc" (interactive, so that
// it reaches the tray windows of the desktop under Wine), "/uninstall" stops
// and removes it.
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <thrift/concurrency/ThreadFactory.h>
#include <thrift/concurrency/ThreadManager.h>
#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/server/TThreadPoolServer.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TPipeServer.h>

#include "common/unique_handle.h"
#include "common/wstr.h"
#include "hostile_peer.h"
#include "standin_exports.h"
#include "standin_program.h"
#include "standin_service.h"
#include "standin_record.h"
#include "tray_service_handler.h"
#include "trayipc/pipe_names.h"

namespace {

using namespace apache::thrift;
using norvale::UniqueFile;
using norvale::UniqueHandle;
using norvale::standin::Arg;
using norvale::standin::RecordCall;

constexpr wchar_t kProgram[] = L"VXTraySvc.exe";
wchar_t kServiceName[] = L"VXTraySvc";
constexpr wchar_t kDisplayName[] = L"Norvale Vanta Security Tray Service";

SERVICE_STATUS_HANDLE g_status_handle = nullptr;
HANDLE g_stop_event = nullptr;  // owned by ServiceMain for the service's lifetime

void ReportState(DWORD state) {
  SERVICE_STATUS status = {};
  status.dwServiceType = SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS;
  status.dwCurrentState = state;
  status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
  status.dwWaitHint = state == SERVICE_RUNNING || state == SERVICE_STOPPED ? 0 : 3000;
  SetServiceStatus(g_status_handle, &status);
}

DWORD WINAPI ControlHandler(DWORD control, DWORD, void*, void*) {
  if (control == SERVICE_CONTROL_STOP || control == SERVICE_CONTROL_SHUTDOWN) {
    RecordCall(kProgram, L"stop", {Arg(static_cast<long long>(control))});
    ReportState(SERVICE_STOP_PENDING);
    SetEvent(g_stop_event);
    return NO_ERROR;
  }
  return control == SERVICE_CONTROL_INTERROGATE ? NO_ERROR : ERROR_CALL_NOT_IMPLEMENTED;
}

std::shared_ptr<server::TThreadPoolServer> MakeServer() {
  auto handler = std::make_shared<norvale::standin::TrayServiceHandler>();
  auto processor = std::make_shared<vxtray::VXTrayServiceProcessor>(handler);
  auto pipe = std::make_shared<transport::TPipeServer>(
      norvale::WideToUtf8(norvale::ServicePipeName()), 0x100000, 10);
  auto workers = concurrency::ThreadManager::newSimpleThreadManager(4);
  workers->threadFactory(std::make_shared<concurrency::ThreadFactory>());
  workers->start();
  return std::make_shared<server::TThreadPoolServer>(
      processor, pipe, std::make_shared<transport::TBufferedTransportFactory>(),
      std::make_shared<protocol::TBinaryProtocolFactory>(), workers);
}

DWORD WINAPI ServeThread(void* param) {
  auto* server = static_cast<server::TThreadPoolServer*>(param);
  try {
    server->serve();
  } catch (const TException& e) {
    RecordCall(kProgram, L"serve failed", {norvale::Utf8ToWide(e.what())});
  }
  return 0;
}

// Started with the argument "/echo" the service also echoes bytes on a bare
// pipe, so the benchmark can set Thrift's round trip beside the pipe's own.
constexpr wchar_t kEchoPipe[] = L"\\\\.\\pipe\\VXTraySvcEcho";

DWORD WINAPI HostilePeerThread(void* param) {
  norvale::standin::ServeHostilePeer(L"\\\\.\\pipe\\" + norvale::ServicePipeName(),
                                     static_cast<norvale::standin::PeerMode>(reinterpret_cast<INT_PTR>(param)));
  return 0;
}

DWORD WINAPI EchoThread(void*) {
  for (;;) {
    UniqueFile pipe(CreateNamedPipeW(kEchoPipe, PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                                     4096, 4096, 0, nullptr));
    if (!pipe) return 1;
    if (!ConnectNamedPipe(pipe.get(), nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) continue;
    char buffer[4096];
    DWORD count = 0, written = 0;
    while (ReadFile(pipe.get(), buffer, sizeof(buffer), &count, nullptr) && count > 0 &&
           WriteFile(pipe.get(), buffer, count, &written, nullptr)) {
    }
    DisconnectNamedPipe(pipe.get());
  }
}

void WINAPI ServiceMain(DWORD argc, LPWSTR* argv) {
  RecordCall(kProgram, L"ServiceMain");
  if (argc > 1 && lstrcmpiW(argv[1], L"/echo") == 0) {
    UniqueHandle echo(CreateThread(nullptr, 0, &EchoThread, nullptr, 0, nullptr));
  }
  g_status_handle = RegisterServiceCtrlHandlerExW(kServiceName, ControlHandler, nullptr);
  if (!g_status_handle) return;
  UniqueHandle stop(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!stop) {
    ReportState(SERVICE_STOPPED);
    return;
  }
  const auto peer = norvale::standin::ConfiguredPeerMode();
  if (peer >= norvale::standin::kPeerNeverAnswers && peer <= norvale::standin::kPeerGarbage) {
    // A misbehaving service: raw bytes instead of the contract, until stopped.
    UniqueHandle raw(CreateThread(nullptr, 0, &HostilePeerThread,
                                  reinterpret_cast<void*>(static_cast<INT_PTR>(peer)), 0, nullptr));
    g_stop_event = stop.get();
    ReportState(SERVICE_RUNNING);
    WaitForSingleObject(stop.get(), INFINITE);
    ReportState(SERVICE_STOPPED);
    return;
  }
  std::shared_ptr<server::TThreadPoolServer> server;
  try {
    server = MakeServer();
  } catch (const TException& e) {
    RecordCall(kProgram, L"serve failed", {norvale::Utf8ToWide(e.what())});
  }
  UniqueHandle thread;
  if (server) thread.reset(CreateThread(nullptr, 0, &ServeThread, server.get(), 0, nullptr));
  if (!thread) {
    ReportState(SERVICE_STOPPED);
    return;
  }
  g_stop_event = stop.get();
  ReportState(SERVICE_RUNNING);
  WaitForSingleObject(stop.get(), INFINITE);
  server->stop();
  // A client that keeps its connection open holds a worker and keeps serve()
  // from returning; the process ends anyway, so the server the thread still
  // uses is left alive rather than destroyed under it.
  if (WaitForSingleObject(thread.get(), 3000) == WAIT_TIMEOUT)
    new std::shared_ptr<server::TThreadPoolServer>(server);
  ReportState(SERVICE_STOPPED);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  norvale::standin::RecordProgramStart(kProgram);
  std::vector<std::wstring> arguments = norvale::standin::ProgramArguments();
  if (!arguments.empty() && lstrcmpiW(arguments[0].c_str(), L"/install") == 0) {
    return static_cast<int>(
        norvale::standin::RegisterServiceProgram(kServiceName, kDisplayName, SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS));
  }
  if (!arguments.empty() && lstrcmpiW(arguments[0].c_str(), L"/uninstall") == 0) {
    return static_cast<int>(norvale::standin::UnregisterServiceProgram(kServiceName));
  }
  SERVICE_TABLE_ENTRYW table[] = {{kServiceName, ServiceMain}, {nullptr, nullptr}};
  if (StartServiceCtrlDispatcherW(table)) return 0;
  return GetLastError() == ERROR_FAILED_SERVICE_CONTROLLER_CONNECT ? 0 : 1;
}
