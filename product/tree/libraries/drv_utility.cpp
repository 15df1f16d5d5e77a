// The driver utility library "ipc\DrvUtility.dll": installs a set of the
// product's drivers chosen by its kind.
#include <windows.h>

#include <type_traits>

#include "productlib/component_entries.h"
#include "standin_answer.h"
#include "standin_record.h"

extern "C" __declspec(dllexport) int WINAPI InstallDrivers(int kind) {
  using namespace norvale::standin;
  RecordCall(L"DrvUtility.dll", L"InstallDrivers", {Arg(static_cast<long long>(kind))});
  return ChosenAnswer(L"DrvUtility.dll", L"InstallDrivers");
}

static_assert(std::is_same<decltype(&InstallDrivers), norvale::InstallDriversFn>::value,
              "the entry the installer calls");
