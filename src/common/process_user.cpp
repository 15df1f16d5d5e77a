// The SID of the user this process runs as.
#include "common/process_user.h"

#include <windows.h>
#include <sddl.h>

#include <vector>

#include "common/unique_handle.h"

namespace norvale {

// Returns an empty string on any failure: the token cannot be opened, its user cannot be read, or
// the SID cannot be converted to text.
std::wstring ProcessUserSid() {
  UniqueHandle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put())) return {};
  DWORD size = 0;
  // The first call, without a buffer, only reports the size TOKEN_USER needs; zero means the query
  // failed outright.
  GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  if (size == 0) return {};
  std::vector<BYTE> buffer(size);
  if (!GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) return {};
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text))
    return {};
  // The conversion allocates the SID text with LocalAlloc; the owner frees it only after the
  // return value has copied it.
  UniqueLocal owner(text);
  return text;
}

}  // namespace norvale
