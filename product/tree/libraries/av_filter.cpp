// The file-system filter's installer library "filemon\NorvaleAvFlt.dll".
#include <windows.h>

#include <type_traits>

#include "productlib/component_entries.h"
#include "standin_answer.h"
#include "standin_record.h"

// Returns the test-chosen DWORD named "Install" under the NorvaleAvFlt.dll key, or 1 when none is
// set.
extern "C" __declspec(dllexport) int WINAPI Install(int reserved) {
  using namespace norvale::standin;
  RecordCall(L"NorvaleAvFlt.dll", L"Install", {Arg(static_cast<long long>(reserved))});
  return ChosenAnswer(L"NorvaleAvFlt.dll", L"Install");
}

// Fails the build if this entry's signature drifts from FilterInstallFn.
static_assert(std::is_same<decltype(&Install), norvale::FilterInstallFn>::value,
              "the entry the installer calls");
