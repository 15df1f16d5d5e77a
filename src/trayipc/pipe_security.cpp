// Who may open the installer's callback pipe.
#include "trayipc/pipe_security.h"

#include <windows.h>
#include <sddl.h>

#include <vector>

#include "common/unique_handle.h"

namespace norvale {

std::string CallbackPipeSddlFor(const std::string& user_sid) {
  // Protected DACL; the deny entry comes first so it wins over the allows.
  std::string sddl = "D:P(D;;GA;;;NU)(A;;GA;;;SY)(A;;GA;;;BA)";
  if (!user_sid.empty()) sddl += "(A;;GA;;;" + user_sid + ")";
  return sddl;
}

namespace {

std::string ProcessUserSid() {
  UniqueHandle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put())) return {};
  DWORD size = 0;
  GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  if (size == 0) return {};
  std::vector<BYTE> buffer(size);
  if (!GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) return {};
  char* text = nullptr;
  if (!ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) return {};
  std::string sid = text;
  LocalFree(text);
  return sid;
}

}  // namespace

std::string CallbackPipeSddl() { return CallbackPipeSddlFor(ProcessUserSid()); }

}  // namespace norvale
