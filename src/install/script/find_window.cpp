// Window lookup by class on a helper thread.
#include "install/script/find_window.h"

#include "common/unique_handle.h"

namespace norvale {
namespace {

// lookup is shared with the helper thread: it lives on the caller's stack and stays valid because
// the caller waits without limit for that thread to end before reading found.
struct Lookup {
  const wchar_t* class_name;
  HWND found;
};

DWORD WINAPI LookupThread(void* parameter) {
  auto* lookup = static_cast<Lookup*>(parameter);
  lookup->found = FindWindowW(lookup->class_name, nullptr);
  return 0;
}

}  // namespace

HWND FindWindowByClass(const wchar_t* class_name) {
  if (!class_name) return nullptr;
  Lookup lookup{class_name, nullptr};
  UniqueHandle thread(CreateThread(nullptr, 0, LookupThread, &lookup, 0, nullptr));
  if (!thread) return nullptr;
  WaitForSingleObject(thread.get(), INFINITE);
  return lookup.found;
}

}  // namespace norvale
