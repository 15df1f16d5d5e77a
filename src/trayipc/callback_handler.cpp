// The installer's answers to the tray service's callbacks.
#include "trayipc/callback_handler.h"

#include <cstdio>

namespace norvale {

int32_t VXTraySimpleServerHandler::TestValueClient(int32_t value, int32_t auth_key) {
  std::printf("ClientNameServer: TestValueClient(), iValue=%d, iAuthKey=%d\n", value, auth_key);
  std::fflush(stdout);
  return value;
}

}  // namespace norvale
