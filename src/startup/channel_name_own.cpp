// The channel in the running program's own file name.
#include "startup/channel_name.h"

#include <windows.h>

#include "common/wstr.h"

namespace norvale {

std::wstring ChannelFromOwnFileName() {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  return ChannelFromFileName(FileNameOf(std::wstring(path, n)));
}

}  // namespace norvale
