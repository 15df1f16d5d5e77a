// A browser for the launch tests: appends its file name, its whole command
// line and the integrity level of its token to C:\report\browser.log (UTF-8).
#include <windows.h>

#include <string>

#include "common/unique_handle.h"
#include "common/wstr.h"

using namespace norvale;

namespace {

DWORD IntegrityRid() {
  UniqueHandle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put())) return 0;
  BYTE buffer[256];
  DWORD size = 0;
  if (!GetTokenInformation(token.get(), TokenIntegrityLevel, buffer, sizeof(buffer), &size))
    return 0;
  PSID sid = reinterpret_cast<TOKEN_MANDATORY_LABEL*>(buffer)->Label.Sid;
  return *GetSidSubAuthority(sid, *GetSidSubAuthorityCount(sid) - 1);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::string line = WideToUtf8(FileNameOf(self) + L"\t" + GetCommandLineW() + L"\t" +
                                FormatW(L"%lu", IntegrityRid())) +
                     "\r\n";
  UniqueFile log(CreateFileW(L"C:\\report\\browser.log", FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                             OPEN_ALWAYS, 0, nullptr));
  DWORD written = 0;
  if (log) WriteFile(log.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  return 0;
}
