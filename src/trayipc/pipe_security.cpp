// Who may open the installer's callback pipe.
#include "trayipc/pipe_security.h"

#include "common/process_user.h"
#include "common/wstr.h"

namespace norvale {

std::string CallbackPipeSddlFor(const std::string& user_sid) {
  // Protected DACL; the deny entry comes first so it wins over the allows.
  std::string sddl = "D:P(D;;GA;;;NU)(A;;GA;;;SY)(A;;GA;;;BA)";
  // Read and write only: GA, and even GW (FILE_GENERIC_WRITE holds
  // FILE_APPEND_DATA, which for a pipe is FILE_CREATE_PIPE_INSTANCE), would
  // let this user add server instances of the installer's pipe.
  if (!user_sid.empty()) sddl += "(A;;" + std::string(kPipeUserRights) + ";;;" + user_sid + ")";
  return sddl;
}

std::string CallbackPipeSddl() { return CallbackPipeSddlFor(WideToUtf8(ProcessUserSid())); }

}  // namespace norvale
