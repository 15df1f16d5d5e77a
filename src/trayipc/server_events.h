// Server event handler of the callback server: one diagnostic line per event,
// and as each connection's context whether it came over an open pipe.
#pragma once

#include <thrift/server/TServer.h>

namespace norvale {

class TSimpClientEventHandler : public apache::thrift::server::TServerEventHandler {
 public:
  void preServe() override;
  void* createContext(std::shared_ptr<apache::thrift::protocol::TProtocol> input,
                      std::shared_ptr<apache::thrift::protocol::TProtocol> output) override;
  void deleteContext(void* context, std::shared_ptr<apache::thrift::protocol::TProtocol> input,
                     std::shared_ptr<apache::thrift::protocol::TProtocol> output) override;
  void processContext(void* context,
                      std::shared_ptr<apache::thrift::transport::TTransport> transport) override;
};

}  // namespace norvale
