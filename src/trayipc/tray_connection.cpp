// The installer's connection to the product's tray service.
#include "trayipc/tray_connection.h"

#include <windows.h>

#include <cstdio>

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>

#include "common/wstr.h"
#include "trayipc/callback_server.h"
#include "trayipc/pipe_names.h"
#include "trayipc/service_pipe.h"
#include "trayipc/timed_pipe.h"
#include "trayipc/vxtray_contract.h"
#include "trayipc/wire_limits.h"

namespace norvale {
namespace {

using apache::thrift::protocol::TBinaryProtocol;
using apache::thrift::transport::TBufferedTransport;
using apache::thrift::transport::TTransportException;

constexpr int32_t kClientTypeInstaller = 1;
constexpr int32_t kInstallerAuthKey = 5214;
constexpr DWORD kPortPollMs = 200;
constexpr int kPortPolls = 10;
constexpr int32_t kTrayExitMessage = 0x45584954;
constexpr char kTrayWindowClass[] = "VXNorvaleSafeMonClass";

// The callback server publishes its port handle once its pipe exists; the
// last polled value is sent even when it never came.
int32_t WaitForPortHandle() {
  int32_t port = CallbackPortHandle();
  for (int poll = 0; poll < kPortPolls && (port == 0 || port == -1); ++poll) {
    Sleep(kPortPollMs);
    port = CallbackPortHandle();
  }
  return port;
}

// Thrift reports every failure as an exception; so may the allocator.
void PrintFailure(const char* call, const std::exception& e) {
  std::printf("%s: %s\n", call, e.what());
  std::fflush(stdout);
}

}  // namespace

struct TrayConnection::Link {
  std::shared_ptr<TimedPipe> pipe;
  std::shared_ptr<TBufferedTransport> transport;
  std::unique_ptr<vxtray::VXTrayServiceClient> client;

  // Opens the service pipe by `deadline` (a tick count) and builds the client
  // on it; throws on failure, and when the pipe's server is not the tray
  // service: a stranger holding the name gets nothing from the installer.
  Link(const std::wstring& pipe_path, DWORD deadline) {
    HANDLE handle = OpenServicePipe(pipe_path, MillisecondsLeft(deadline));
    if (handle == INVALID_HANDLE_VALUE) {
      throw TTransportException(TTransportException::NOT_OPEN, "Unable to open pipe");
    }
    auto config = TrayWireConfiguration();
    pipe = std::make_shared<TimedPipe>(handle, config);
    if (CheckPipeServer(handle) == PipeServerCheck::kStranger) {
      throw TTransportException(TTransportException::NOT_OPEN,
                                "the pipe's server is not the tray service");
    }
    pipe->SetDeadline(deadline);
    transport = std::make_shared<TBufferedTransport>(pipe, config);
    auto protocol = std::make_shared<TBinaryProtocol>(transport, kTrayMaxStringSize,
                                                      kTrayMaxContainerSize, false, true);
    client = std::make_unique<vxtray::VXTrayServiceClient>(protocol);
    transport->open();
  }
  ~Link() {
    try {
      transport->close();
    } catch (const std::exception&) {
    }
  }
  // The next call and its reply must be done within `ms`.
  void Allow(DWORD ms) { pipe->SetDeadline(GetTickCount() + ms); }
};

TrayConnection::TrayConnection() = default;
TrayConnection::~TrayConnection() = default;

int TrayConnection::Connect() {
  if (link_) return registered_ ? kTrayRegistered : kTrayRefused;
  DWORD process_id = GetCurrentProcessId();
  if (process_id == 0) return kTrayNoProcessId;
  std::wstring service = ServicePipeName();
  if (service.empty()) return kTrayNotSetUp;
  // A callback server whose name someone else took first cannot be reached
  // by the service: registering would hand the service a stranger's pipe.
  if (CallbackPipeNameTaken()) return kTrayNotSetUp;
  int32_t port = WaitForPortHandle();
  if (CallbackPipeNameTaken()) return kTrayNotSetUp;
  std::string own_pipe = WideToUtf8(CallbackPipePath());
  try {
    // Opening, registering and authenticating end within one bound together.
    const DWORD deadline = GetTickCount() + kTrayConnectLimitMs;
    auto link = std::make_unique<Link>(L"\\\\.\\pipe\\" + service, deadline);
    vxtray::VXRegResult answer;
    link->client->RegisterClient(answer, own_pipe, static_cast<int32_t>(process_id), port,
                                 kClientTypeInstaller);
    if (answer.bAccepted != 0) {
      link->client->SetAuthKey(static_cast<int32_t>(process_id), kInstallerAuthKey);
    }
    registered_ = answer.bAccepted != 0;
    link_ = std::move(link);
  } catch (const std::exception& e) {
    PrintFailure("ConnectTray", e);
    return kTrayIpcError;
  }
  return registered_ ? kTrayRegistered : kTrayRefused;
}

int TrayConnection::RequestTrayExit() {
  if (!link_) return kTrayIpcError;
  vxtray::VXWndCopyData exit_request;
  exit_request.dwMsgID = kTrayExitMessage;
  exit_request.dwBufferSize = 0;
  try {
    link_->Allow(kTrayCallLimitMs);
    link_->client->SendMsg2Users(-1, kTrayWindowClass, "", WM_COPYDATA, 0, 0, exit_request);
  } catch (const std::exception& e) {
    PrintFailure("RequestTrayExit", e);
    return kTrayIpcError;
  }
  return 1;
}

int TrayConnection::RequestServiceStop() {
  if (!link_) return kTrayIpcError;
  try {
    link_->Allow(kTrayCallLimitMs);
    link_->client->stopService();
  } catch (const std::exception& e) {
    PrintFailure("RequestServiceStop", e);
    return kTrayIpcError;
  }
  return 1;
}

void TrayConnection::Close() {
  link_.reset();
  registered_ = false;
}

namespace {
// Made on first use by the install worker; destroyed at the end of the run.
std::unique_ptr<TrayConnection> g_connection;

TrayConnection& Connection() {
  if (!g_connection) g_connection = std::make_unique<TrayConnection>();
  return *g_connection;
}
}  // namespace

int ConnectTray() { return Connection().Connect(); }
bool IsTrayRegistered() { return g_connection && g_connection->registered(); }
int RequestTrayExit() { return g_connection ? g_connection->RequestTrayExit() : kTrayIpcError; }
int RequestServiceStop() { return g_connection ? g_connection->RequestServiceStop() : kTrayIpcError; }

void CloseTrayConnection() {
  if (g_connection) g_connection->Close();
  g_connection.reset();
}

}  // namespace norvale
