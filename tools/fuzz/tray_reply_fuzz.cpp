// The tray service's replies as the installer's generated client reads them:
// the first input byte picks the call, the rest is the reply on the wire,
// read through a buffered memory transport with the installer's wire limits.
// A bad reply must end in the library's exception (which the installer
// catches), never in a crash or an allocation the limits should have stopped.
#include <thrift/TApplicationException.h>
#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>

#include "VXTrayService.h"
#include "fuzz_check.h"
#include "trayipc/wire_limits.h"

using apache::thrift::TException;
using apache::thrift::protocol::TBinaryProtocol;
using apache::thrift::transport::TBufferedTransport;
using apache::thrift::transport::TMemoryBuffer;

namespace {

void ReadReply(vxtray::VXTrayServiceClient& client, uint8_t call) {
  switch (call % 8) {
    case 0: {
      vxtray::VXRegResult answer;
      client.recv_RegisterClient(answer);
      break;
    }
    case 1: client.recv_SetAuthKey(); break;
    case 2: client.recv_ping(); break;
    case 3: client.recv_GetAutoliveState(); break;
    case 4: client.recv_AVMessageToSrv(); break;
    case 5: {
      std::map<int32_t, vxtray::TraySrvArg> answer;
      client.recv_ScanMessageToSrv(answer);
      FUZZ_REQUIRE(answer.size() <= static_cast<size_t>(norvale::kTrayMaxContainerSize));
      for (const auto& entry : answer)
        FUZZ_REQUIRE(entry.second.strData.size() <= static_cast<size_t>(norvale::kTrayMaxStringSize));
      break;
    }
    case 6: client.recv_sendWndCopyDataMsg2Srv(); break;
    default: client.recv_HipsFnCallBack(); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  auto config = norvale::TrayWireConfiguration();
  auto memory = std::make_shared<TMemoryBuffer>(const_cast<uint8_t*>(data + 1), static_cast<uint32_t>(size - 1),
                                                TMemoryBuffer::OBSERVE, config);
  auto transport = std::make_shared<TBufferedTransport>(memory, config);
  auto protocol = std::make_shared<TBinaryProtocol>(transport, norvale::kTrayMaxStringSize,
                                                    norvale::kTrayMaxContainerSize, false, true);
  vxtray::VXTrayServiceClient client(protocol);
  try {
    ReadReply(client, data[0]);
  } catch (const TException&) {
    // The installer's connection turns these into its result codes.
  }
  // Nothing beyond the reply was read.
  FUZZ_REQUIRE(memory->available_read() <= size - 1);
  return 0;
}
