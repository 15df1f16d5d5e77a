// Server event handler of the callback server.
#include "trayipc/server_events.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>

#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TPipe.h>

namespace norvale {
namespace {

using apache::thrift::transport::TBufferedTransport;
using apache::thrift::transport::TPipe;
using apache::thrift::transport::TTransport;

// Flushes after each line, so event lines appear in order with the other output.
void Line(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

// The pipe's open flag when the connection runs over a pipe, else 0.
uintptr_t PipeFlag(const std::shared_ptr<TTransport>& transport) {
  std::shared_ptr<TTransport> inner = transport;
  // The server's transport factory wraps each pipe in a TBufferedTransport, so the pipe is found
  // one layer down.
  if (auto buffered = std::dynamic_pointer_cast<TBufferedTransport>(transport)) {
    inner = buffered->getUnderlyingTransport();
  }
  auto pipe = std::dynamic_pointer_cast<TPipe>(inner);
  // isOpen() becomes 1 or 0; any transport that is not a pipe gives 0.
  return pipe ? static_cast<uintptr_t>(pipe->isOpen()) : 0;
}

}  // namespace

void TSimpClientEventHandler::preServe() { Line("preServe()\n"); }

void* TSimpClientEventHandler::createContext(
    std::shared_ptr<apache::thrift::protocol::TProtocol> input,
    std::shared_ptr<apache::thrift::protocol::TProtocol>) {
  Line("createContext()\n");
  // The flag itself travels as the context's pointer value; it points to no memory, so
  // deleteContext has nothing to free.
  return reinterpret_cast<void*>(PipeFlag(input->getTransport()));
}

void TSimpClientEventHandler::deleteContext(void*, std::shared_ptr<apache::thrift::protocol::TProtocol>,
                                            std::shared_ptr<apache::thrift::protocol::TProtocol>) {
  Line("deleteContext()\n");
}

void TSimpClientEventHandler::processContext(void* context, std::shared_ptr<TTransport>) {
  // Prints the context flag, so 0x1 for a connection over an open pipe and 0x0 otherwise.
  std::printf("processContext(), 0x%x\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(context)));
  std::fflush(stdout);
}

}  // namespace norvale
