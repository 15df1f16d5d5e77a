// A pipe server that reports its port handle once it listens.
#include "trayipc/port_pipe_server.h"

#include <windows.h>
#include <sddl.h>

#include <thrift/transport/TTransportException.h>

#include "common/unique_handle.h"

namespace norvale {

using apache::thrift::transport::TTransportException;

PortPipeServer::PortPipeServer(const std::string& pipe_name, uint32_t buffer_size,
                               uint32_t instances, const std::string& security_sddl, Notify notify)
    : TPipeServer(pipe_name, buffer_size, instances, security_sddl),
      pipe_name_(pipe_name),
      buffer_size_(buffer_size),
      instances_(instances),
      sddl_(security_sddl),
      notify_(notify) {}

namespace {

// The first instance of the name, made with FILE_FLAG_FIRST_PIPE_INSTANCE and
// the server's own descriptor; invalid when the name exists already.
UniqueFile CreateFirstInstance(const std::string& name, uint32_t buffer_size, uint32_t instances,
                               const std::string& sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1,
                                                            &descriptor, nullptr))
    return UniqueFile();
  UniqueLocal owned(descriptor);
  SECURITY_ATTRIBUTES attributes = {sizeof(attributes), descriptor, FALSE};
  return UniqueFile(CreateNamedPipeA(
      name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE, instances, buffer_size, buffer_size, 0, &attributes));
}

}  // namespace

void PortPipeServer::listen() {
  std::lock_guard<std::mutex> hold(lock_);
  if (interrupted_) throw TTransportException(TTransportException::INTERRUPTED, "stopped before listening");
  // Held until the library's own instance exists, so the name is never free
  // in between; a client that reaches this instance meanwhile is dropped.
  UniqueFile first = CreateFirstInstance(pipe_name_, buffer_size_, instances_, sddl_);
  if (!first) {
    if (notify_) notify_(1, -1);
    throw TTransportException(TTransportException::NOT_OPEN,
                              "the callback pipe's name is taken by another process");
  }
  TPipeServer::listen();
  first.reset();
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
