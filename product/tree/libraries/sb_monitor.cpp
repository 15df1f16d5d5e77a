// The sandbox monitor library "ipc\sbmon.dll": one entry per Windows word
// size; the installer picks the one that matches the system.
#include <windows.h>

#include <type_traits>

#include "productlib/component_entries.h"
#include "standin_answer.h"
#include "standin_record.h"

extern "C" __declspec(dllexport) int WINAPI InstallEx32() {
  norvale::standin::RecordCall(L"sbmon.dll", L"InstallEx32");
  return norvale::standin::ChosenAnswer(L"sbmon.dll", L"InstallEx32");
}

extern "C" __declspec(dllexport) int WINAPI InstallEx64() {
  norvale::standin::RecordCall(L"sbmon.dll", L"InstallEx64");
  return norvale::standin::ChosenAnswer(L"sbmon.dll", L"InstallEx64");
}

static_assert(std::is_same<decltype(&InstallEx32), norvale::SbMonitorInstallFn>::value &&
                  std::is_same<decltype(&InstallEx64), norvale::SbMonitorInstallFn>::value,
              "the entries the installer calls");
