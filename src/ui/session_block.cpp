// The shutdown-block reason calls, looked up in the system folder's User32.dll.
#include "ui/session_block.h"

#include <string>

namespace norvale {
namespace {

using CreateReasonFn = BOOL(WINAPI*)(HWND, LPCWSTR);
using DestroyReasonFn = BOOL(WINAPI*)(HWND);

struct ReasonCalls {
  CreateReasonFn create = nullptr;
  DestroyReasonFn destroy = nullptr;
};

// User32.dll stays loaded for the life of any process with windows, so the
// module reference taken here is never released.
const ReasonCalls& Calls() {
  static const ReasonCalls calls = [] {
    ReasonCalls found;
    wchar_t system[MAX_PATH];
    UINT n = GetSystemDirectoryW(system, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return found;
    std::wstring path = std::wstring(system) + L"\\User32.dll";
    HMODULE user32 = LoadLibraryW(path.c_str());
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

bool HasShutdownBlockReason() { return Calls().create != nullptr && Calls().destroy != nullptr; }

bool CreateShutdownBlockReason(HWND window, const wchar_t* reason) {
  return Calls().create != nullptr && Calls().create(window, reason) != FALSE;
}

bool DestroyShutdownBlockReason(HWND window) {
  return Calls().destroy != nullptr && Calls().destroy(window) != FALSE;
}

}  // namespace norvale
