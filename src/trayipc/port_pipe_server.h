// A pipe server that reports a value once its first pipe instance exists:
// the value the installer registers as its port handle. The library's pipe
// server has no notification of its own, so this one wraps listen().
// The library creates its instances without FILE_FLAG_FIRST_PIPE_INSTANCE,
// so a name that someone else created first would be joined and keep its
// creator's descriptor: this server makes the first instance itself with that
// flag and gives up (notify(1, -1)) when the name is already taken.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include <thrift/transport/TPipeServer.h>

namespace norvale {

class PortPipeServer : public apache::thrift::transport::TPipeServer {
 public:
  // notify(flag, value): flag 0 with the pipe's handle value once it listens;
  // flag 1 with -1 when the name belongs to someone else.
  using Notify = void (*)(int flag, int32_t value);

  PortPipeServer(const std::string& pipe_name, uint32_t buffer_size, uint32_t instances,
                 const std::string& security_sddl, Notify notify);

  void listen() override;
  // Also stops a server whose listen() has not run yet.
  void interrupt() override;

 private:
  std::string pipe_name_;
  uint32_t buffer_size_;
  uint32_t instances_;
  std::string sddl_;
  Notify notify_;
  std::mutex lock_;
  bool interrupted_ = false;
};

}  // namespace norvale
