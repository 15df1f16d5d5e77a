// Bounds on what a peer may make the installer read.
#include "trayipc/wire_limits.h"

namespace norvale {

std::shared_ptr<apache::thrift::TConfiguration> TrayWireConfiguration() {
  // A copy: the library declares the constant without defining it, so a
  // build that does not inline it would find no symbol to bind to.
  const int recursion_depth = apache::thrift::TConfiguration::DEFAULT_RECURSION_DEPTH;
  return std::make_shared<apache::thrift::TConfiguration>(kTrayMaxMessageSize, kTrayMaxMessageSize,
                                                          recursion_depth);
}

}  // namespace norvale
