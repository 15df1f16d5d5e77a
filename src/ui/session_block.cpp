// The shutdown-block reason calls, looked up where Windows has them.
#include "ui/session_block.h"

namespace norvale {
namespace {

using CreateReasonFn = BOOL(WINAPI*)(HWND, LPCWSTR);
using DestroyReasonFn = BOOL(WINAPI*)(HWND);

struct ReasonCalls {
  CreateReasonFn create = nullptr;
  DestroyReasonFn destroy = nullptr;
};

// User32.dll is one of the program's own imports, so it is loaded already;
// the calls are missing before Vista.
const ReasonCalls& Calls() {
  static const ReasonCalls calls = [] {
    ReasonCalls found;
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (user32 == nullptr) return found;
    found.create = reinterpret_cast<CreateReasonFn>(
        reinterpret_cast<void*>(GetProcAddress(user32, "ShutdownBlockReasonCreate")));
    found.destroy = reinterpret_cast<DestroyReasonFn>(
        reinterpret_cast<void*>(GetProcAddress(user32, "ShutdownBlockReasonDestroy")));
    return found;
  }();
  return calls;
}

}  // namespace

bool CreateShutdownBlockReason(HWND window, const wchar_t* reason) {
  return Calls().create != nullptr && Calls().create(window, reason) != FALSE;
}

bool DestroyShutdownBlockReason(HWND window) {
  return Calls().destroy != nullptr && Calls().destroy(window) != FALSE;
}

}  // namespace norvale
