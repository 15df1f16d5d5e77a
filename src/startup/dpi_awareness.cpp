// The DPI awareness declaration, every function looked up at run time so that
// the program still loads on Windows XP and 7.
#include "startup/dpi_awareness.h"

#include "common/unique_handle.h"

namespace norvale {
namespace {

// DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2 and PROCESS_PER_MONITOR_DPI_AWARE,
// spelt out: the toolchain's headers may predate them.
const HANDLE kPerMonitorAwareV2Context = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4));
const HANDLE kPerMonitorAwareContext = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-3));
constexpr int kProcessPerMonitorDpiAware = 2;

using SetContextFn = BOOL(WINAPI*)(HANDLE);
using SetAwarenessFn = HRESULT(WINAPI*)(int);
using SetAwareFn = BOOL(WINAPI*)();

template <typename Fn>
Fn Lookup(HMODULE module, const char* name) {
  return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)))
                : nullptr;
}

}  // namespace

std::vector<DpiAwarenessCall> PlanDpiAwareness(const OsFacts& os,
                                               const DpiAwarenessFunctions& present) {
  std::vector<DpiAwarenessCall> plan;
  if (os.major < 6) return plan;
  if (present.context) {
    plan.push_back(DpiAwarenessCall::kPerMonitorV2);
    plan.push_back(DpiAwarenessCall::kPerMonitorContext);
  }
  if (present.shcore) plan.push_back(DpiAwarenessCall::kPerMonitor);
  if (present.system) plan.push_back(DpiAwarenessCall::kSystem);
  return plan;
}

bool DeclareDpiAwareness(LibraryLoader load, DpiAwarenessCall* taken) {
  const HMODULE user32 = GetModuleHandleW(L"user32.dll");
  const auto set_context = Lookup<SetContextFn>(user32, "SetProcessDpiAwarenessContext");
  const auto set_aware = Lookup<SetAwareFn>(user32, "SetProcessDPIAware");
  // shcore.dll exists from Windows 8.1 on; Windows 10 before 1703 has the
  // context call without the per-monitor V2 context, so shcore is still asked.
  UniqueModule shcore(set_aware && load ? load(L"shcore.dll") : nullptr);
  const auto set_awareness = Lookup<SetAwarenessFn>(shcore.get(), "SetProcessDpiAwareness");

  DpiAwarenessFunctions present;
  present.context = set_context != nullptr;
  present.shcore = set_awareness != nullptr;
  present.system = set_aware != nullptr;
  for (DpiAwarenessCall call : PlanDpiAwareness(CurrentOsFacts(), present)) {
    bool done = false;
    switch (call) {
      case DpiAwarenessCall::kPerMonitorV2:
        done = set_context(kPerMonitorAwareV2Context) != FALSE;
        break;
      case DpiAwarenessCall::kPerMonitorContext:
        done = set_context(kPerMonitorAwareContext) != FALSE;
        break;
      case DpiAwarenessCall::kPerMonitor:
        done = SUCCEEDED(set_awareness(kProcessPerMonitorDpiAware));
        break;
      case DpiAwarenessCall::kSystem:
        done = set_aware() != FALSE;
        break;
    }
    if (done) {
      if (taken) *taken = call;
      return true;
    }
  }
  return false;
}

}  // namespace norvale
