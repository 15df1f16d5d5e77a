// The software manager's service library "SoftMgr\NorvaleSoftMgrS.dll",
// hosted by the product's kernel service, which finds it through the
// "ImagePath" the installer registers and enters "ServiceMain".
#include <windows.h>

#include <string>

#include "standin_record.h"

extern "C" __declspec(dllexport) void WINAPI ServiceMain(DWORD argc, LPWSTR* argv) {
  std::wstring arguments;
  for (DWORD i = 0; argv && i < argc; ++i) arguments += (i ? L"\t" : L"") + std::wstring(argv[i]);
  norvale::standin::RecordCall(L"NorvaleSoftMgrS.dll", L"ServiceMain", {arguments});
}
