// A pipe server that reports a value once its first pipe instance exists:
// the value the installer registers as its port handle. The library's pipe
// server has no notification of its own, so this one wraps listen().
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include <thrift/transport/TPipeServer.h>

namespace norvale {

class PortPipeServer : public apache::thrift::transport::TPipeServer {
 public:
  // notify(flag, value): flag 0 with the pipe's handle value once it listens.
  using Notify = void (*)(int flag, int32_t value);

  PortPipeServer(const std::string& pipe_name, uint32_t buffer_size, uint32_t instances,
                 const std::string& security_sddl, Notify notify);

  void listen() override;
  // Also stops a server whose listen() has not run yet.
  void interrupt() override;

 private:
  Notify notify_;
  std::mutex lock_;
  bool interrupted_ = false;
};

}  // namespace norvale
