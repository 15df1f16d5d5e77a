// The self-protection tool "safemon\NorvaleSPTool.exe". Its answer to a
// request is its exit code; 0x8CA2 means the request was refused. A test
// chooses the answer with the DWORD "ExitCode" under
// HKLM\SOFTWARE\NorvaleStandIn\NorvaleSPTool (32-bit view); without it the
// tool answers 0.
#include <windows.h>

#include "common/reg_key.h"
#include "standin_program.h"

namespace {

constexpr wchar_t kAnswerKey[] = L"SOFTWARE\\NorvaleStandIn\\NorvaleSPTool";

DWORD ChosenExitCode() {
  norvale::RegKey key;
  if (key.Open(HKEY_LOCAL_MACHINE, kAnswerKey, KEY_QUERY_VALUE, norvale::RegView::k32) !=
      ERROR_SUCCESS) {
    return 0;
  }
  return key.ReadDword(L"ExitCode").value_or(0);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  norvale::standin::RecordProgramStart(L"NorvaleSPTool.exe");
  return static_cast<int>(ChosenExitCode());
}
