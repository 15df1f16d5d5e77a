// A pipe server that reports its port handle once it listens.
#include "trayipc/port_pipe_server.h"

#include <thrift/transport/TTransportException.h>

namespace norvale {

using apache::thrift::transport::TTransportException;

PortPipeServer::PortPipeServer(const std::string& pipe_name, uint32_t buffer_size,
                               uint32_t instances, const std::string& security_sddl, Notify notify)
    : TPipeServer(pipe_name, buffer_size, instances, security_sddl), notify_(notify) {}

void PortPipeServer::listen() {
  std::lock_guard<std::mutex> hold(lock_);
  if (interrupted_) throw TTransportException(TTransportException::INTERRUPTED, "stopped before listening");
  TPipeServer::listen();
  // The handle of the first instance: unique in this process and never 0.
  auto value = static_cast<int32_t>(reinterpret_cast<intptr_t>(getPipeHandle()));
  if (notify_) notify_(0, value);
}

void PortPipeServer::interrupt() {
  std::lock_guard<std::mutex> hold(lock_);
  interrupted_ = true;
  TPipeServer::interrupt();
}

}  // namespace norvale
