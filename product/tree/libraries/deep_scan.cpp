// The deep-scan engine's loader and API libraries ("deepscan\qutmload.dll",
// "deepscan\bapi.dll"); STANDIN_LIBRARY names the one being built.
#include <windows.h>

#include <type_traits>

#include "component_entries.h"
#include "standin_record.h"

extern "C" __declspec(dllexport) int WINAPI SetupInstall() {
  norvale::standin::RecordCall(STANDIN_LIBRARY, L"SetupInstall");
  return 1;
}

static_assert(std::is_same<decltype(&SetupInstall), norvale::SetupInstallFn>::value,
              "the entry the installer calls");
