// Bounds on what a peer may make the installer read.
#include "trayipc/wire_limits.h"

namespace norvale {

std::shared_ptr<apache::thrift::TConfiguration> TrayWireConfiguration() {
  return std::make_shared<apache::thrift::TConfiguration>(
      kTrayMaxMessageSize, kTrayMaxMessageSize,
      apache::thrift::TConfiguration::DEFAULT_RECURSION_DEPTH);
}

}  // namespace norvale
