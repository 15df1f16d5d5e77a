// Bounds on what a peer may make the installer read. Every message of the
// tray contract is a few hundred bytes; the library's defaults (100 MB
// messages, unbounded strings and containers) would let a hostile peer's
// length fields make the installer allocate gigabytes.
#pragma once

#include <cstdint>
#include <memory>

#include <thrift/TConfiguration.h>

namespace norvale {

constexpr int kTrayMaxMessageSize = 0x100000;  // the pipe buffer size
constexpr int32_t kTrayMaxStringSize = 0x10000;
constexpr int32_t kTrayMaxContainerSize = 4096;

std::shared_ptr<apache::thrift::TConfiguration> TrayWireConfiguration();

}  // namespace norvale
