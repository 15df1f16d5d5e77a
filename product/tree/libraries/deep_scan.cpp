// The deep-scan engine's loader and API libraries ("deepscan\qutmload.dll",
// "deepscan\bapi.dll"); STANDIN_LIBRARY names the one being built.
#include <windows.h>

#include <type_traits>

#include "productlib/component_entries.h"
#include "standin_answer.h"
#include "standin_record.h"

extern "C" __declspec(dllexport) int WINAPI SetupInstall() {
  norvale::standin::RecordCall(STANDIN_LIBRARY, L"SetupInstall");
  return norvale::standin::ChosenAnswer(STANDIN_LIBRARY, L"SetupInstall");
}

static_assert(std::is_same<decltype(&SetupInstall), norvale::SetupInstallFn>::value,
              "the entry the installer calls");
