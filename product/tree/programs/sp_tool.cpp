// The self-protection tool "safemon\NorvaleSPTool.exe". Its answer to a
// request is its exit code; 0x8CA2 means the request was refused. A test
// chooses the answer with the DWORD "ExitCode" under
// HKLM\SOFTWARE\NorvaleStandIn\NorvaleSPTool (32-bit view); without it the
// tool answers 0. A nonzero DWORD "Hang" there makes it never end, as a tool
// stuck on a driver that does not answer would.
#include <windows.h>

#include "common/reg_key.h"
#include "standin_program.h"

namespace {

constexpr wchar_t kAnswerKey[] = L"SOFTWARE\\NorvaleStandIn\\NorvaleSPTool";

// A value the test chose under the answer key; 0 without it.
DWORD Chosen(const wchar_t* name) {
  norvale::RegKey key;
  if (key.Open(HKEY_LOCAL_MACHINE, kAnswerKey, KEY_QUERY_VALUE, norvale::RegView::k32) !=
      ERROR_SUCCESS) {
    return 0;
  }
  return key.ReadDword(name).value_or(0);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  norvale::standin::RecordProgramStart(L"NorvaleSPTool.exe");
  // Blocked, not spinning: only whoever started the tool can end it.
  if (Chosen(L"Hang") != 0) Sleep(INFINITE);
  return static_cast<int>(Chosen(L"ExitCode"));
}
