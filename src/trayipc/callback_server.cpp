// The installer's callback server and its thread.
#include "trayipc/callback_server.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>

#include <thrift/concurrency/ThreadFactory.h>
#include <thrift/concurrency/ThreadManager.h>
#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/server/TThreadPoolServer.h>
#include <thrift/transport/TBufferTransports.h>

#include "common/wstr.h"
#include "trayipc/callback_handler.h"
#include "trayipc/pipe_names.h"
#include "trayipc/pipe_security.h"
#include "trayipc/port_pipe_server.h"
#include "trayipc/server_events.h"
#include "trayipc/wire_limits.h"

namespace norvale {
namespace {

using apache::thrift::concurrency::ThreadFactory;
using apache::thrift::concurrency::ThreadManager;
using apache::thrift::protocol::TBinaryProtocolFactory;
using apache::thrift::server::TThreadPoolServer;
using apache::thrift::transport::TBufferedTransport;
using apache::thrift::transport::TTransport;
using apache::thrift::transport::TTransportFactory;

// 1 MiB, used as both the in and the out buffer size of each callback pipe instance, including the
// first instance that PortPipeServer creates itself.
constexpr uint32_t kPipeBufferSize = 0x100000;
// The instance limit given to the library and to the first instance alike, so at most ten clients
// can be connected to the callback pipe at once.
constexpr uint32_t kPipeInstances = 10;
// Each connection runs as one task on these workers, so at most four tray callbacks are handled at
// the same time.
constexpr int kWorkers = 4;
// How long StopCallbackServer waits for the server thread after stop(); past it the thread is
// terminated.
constexpr DWORD kStopWaitMs = 5000;

// A thread of INVALID_HANDLE_VALUE means none runs; StartCallbackServer and StopCallbackServer
// both test this, so it must be reset whenever the handle is closed.
struct ServerState {
  HANDLE thread = INVALID_HANDLE_VALUE;
  std::wstring pipe_name;
};

// Created once by start-up; touched only by the main thread.
ServerState* g_state = nullptr;
// Set by ReleaseCallbackServer. InitCallbackServer clears it only when it first makes the state,
// so after a release StartCallbackServer does nothing for the rest of the run.
bool g_released = false;
// Written on the server thread through PublishPortHandle and read by the install code, hence
// atomic; 0 means not yet published.
std::atomic<int32_t> g_port_handle{0};
std::atomic<bool> g_name_taken{false};
// The running server, so that the stop routine can reach it from the main thread.
std::mutex g_server_lock;
// Non-null only from just before serve() until it returns; StopCallbackServer calls stop() on it
// under g_server_lock.
std::shared_ptr<TThreadPoolServer> g_server;
// Covers a stop that comes before Serve has stored g_server: Serve checks it under the same lock
// and returns without serving, so that stop is not lost.
bool g_stop_requested = false;

// Buffered transports that carry the contract's limits instead of the
// library's 100 MB default.
class BoundedBufferedTransportFactory : public TTransportFactory {
 public:
  // Each accepted connection gets its own buffered transport over the pipe, bounded by
  // TrayWireConfiguration.
  std::shared_ptr<TTransport> getTransport(std::shared_ptr<TTransport> inner) override {
    return std::make_shared<TBufferedTransport>(inner, TrayWireConfiguration());
  }
};

// Runs on the server thread inside listen(). Flag 0 stores the handle value; any other flag only
// marks the name as taken and drops the value.
void PublishPortHandle(int flag, int32_t value) {
  if (flag == 0) g_port_handle.store(value);
  else g_name_taken.store(true);
}

void Serve(const std::string& pipe_name) {
  auto handler = std::make_shared<VXTraySimpleServerHandler>();
  auto processor = std::make_shared<vxtray::VXTrayClientProcessor>(handler);
  auto pipe_server = std::make_shared<PortPipeServer>(pipe_name, kPipeBufferSize, kPipeInstances,
                                                      CallbackPipeSddl(), &PublishPortHandle);
  // Default binary protocol settings (strict write on), plus the contract's
  // size limits on what a peer may make us read.
  auto protocols = std::make_shared<TBinaryProtocolFactory>(kTrayMaxStringSize,
                                                            kTrayMaxContainerSize, false, true);
  auto transports = std::make_shared<BoundedBufferedTransportFactory>();
  // This library version runs its threads on std::thread: its own
  // ThreadFactory takes the place of the Boost thread factory older versions used.
  std::shared_ptr<ThreadManager> workers = ThreadManager::newSimpleThreadManager(kWorkers);
  workers->threadFactory(std::make_shared<ThreadFactory>());
  workers->start();
  // The order of the arguments is fixed by the library: processor, server transport, transport
  // factory, protocol factory, thread manager.
  auto server = std::make_shared<TThreadPoolServer>(processor, pipe_server, transports, protocols, workers);
  server->setServerEventHandler(std::make_shared<TSimpClientEventHandler>());
  {
    std::lock_guard<std::mutex> hold(g_server_lock);
    // A stop requested before this point ends the thread here, before serve().
    if (g_stop_requested) return;
    g_server = server;
  }
  try {
    // Blocks until stop() interrupts the pipe server. A listen() failure, such as a taken pipe
    // name, is thrown from here, printed, and ends the thread.
    server->serve();
  } catch (const std::exception& e) {
    std::printf("callback server: %s\n", e.what());
    std::fflush(stdout);
  }
  std::lock_guard<std::mutex> hold(g_server_lock);
  // Cleared so that a later stop does not reach a server that has already finished.
  g_server.reset();
}

DWORD WINAPI ServerThread(void* param) {
  // Takes ownership of the string that StartCallbackServer allocated, so it is freed however Serve
  // ends.
  std::unique_ptr<std::string> pipe_name(static_cast<std::string*>(param));
  // Catches exceptions from building the server, which happen outside Serve's own try.
  try {
    Serve(*pipe_name);
  } catch (const std::exception& e) {
    std::printf("callback server: %s\n", e.what());
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace

int InitCallbackServer() {
  // A second call keeps the existing state and pipe name.
  if (g_state) return 1;
  g_state = new (std::nothrow) ServerState;
  if (!g_state) return -1;
  // The path is fixed once from this process id and the volume serial; Connect later sends this
  // same path to the tray service.
  g_state->pipe_name = ClientPipeName();
  g_released = false;
  return 1;
}

int StartCallbackServer() {
  // Returns 1 in every case; whether a thread was started shows only in g_state->thread.
  if (!g_state || g_released) return 1;
  if (g_state->thread != INVALID_HANDLE_VALUE) return 1;
  {
    std::lock_guard<std::mutex> hold(g_server_lock);
    // Cleared so that a start after StopCallbackServer serves again.
    g_stop_requested = false;
  }
  // The name is put on the heap because the new thread outlives this frame. ServerThread deletes
  // it; if CreateThread fails, it is deleted here instead.
  auto* name = new std::string(WideToUtf8(g_state->pipe_name));
  HANDLE thread = CreateThread(nullptr, 0, &ServerThread, name, 0, nullptr);
  if (!thread) {
    delete name;
    return 1;
  }
  g_state->thread = thread;
  return 1;
}

int StopCallbackServer() {
  {
    std::lock_guard<std::mutex> hold(g_server_lock);
    // The flag is set and stop() is called under the lock before the handle check, so a Serve that
    // has not yet reached serve() returns instead of serving.
    g_stop_requested = true;
    if (g_server) g_server->stop();
  }
  if (!g_state || g_state->thread == INVALID_HANDLE_VALUE) return 1;
  if (WaitForSingleObject(g_state->thread, kStopWaitMs) != WAIT_OBJECT_0) {
    TerminateThread(g_state->thread, 1);
  }
  CloseHandle(g_state->thread);
  g_state->thread = INVALID_HANDLE_VALUE;
  // Cleared so that a restarted server publishes fresh values and Connect does not see stale ones.
  g_port_handle.store(0);
  g_name_taken.store(false);
  return 1;
}

void ReleaseCallbackServer() {
  if (!g_state || g_released) return;
  // clear() followed by shrink_to_fit() gives up the string's memory; CallbackPipePath then
  // returns empty, although g_state stays.
  g_state->pipe_name.clear();
  g_state->pipe_name.shrink_to_fit();
  g_released = true;
}

std::wstring CallbackPipePath() { return g_state ? g_state->pipe_name : std::wstring(); }

int32_t CallbackPortHandle() { return g_port_handle.load(); }

bool CallbackPipeNameTaken() { return g_name_taken.load(); }

}  // namespace norvale
