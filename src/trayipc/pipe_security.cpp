// Who may open the installer's callback pipe.
#include "trayipc/pipe_security.h"

#include "common/process_user.h"
#include "common/wstr.h"

namespace norvale {

std::string CallbackPipeSddlFor(const std::string& user_sid) {
  // Protected DACL; the deny entry comes first so it wins over the allows.
  std::string sddl = "D:P(D;;GA;;;NU)(A;;GA;;;SY)(A;;GA;;;BA)";
  if (!user_sid.empty()) sddl += "(A;;GA;;;" + user_sid + ")";
  return sddl;
}

std::string CallbackPipeSddl() { return CallbackPipeSddlFor(WideToUtf8(ProcessUserSid())); }

}  // namespace norvale
