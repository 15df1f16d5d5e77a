// The protection proxy "safemon\SomProxy.dll". The installer enters its
// "Install" export once at the end of a successful install, with the
// library's path and the entry's name.
#include <windows.h>

#include <type_traits>

#include "productlib/product_abi.h"
#include "standin_record.h"

extern "C" __declspec(dllexport) int WINAPI Install(const wchar_t* path, const wchar_t* name) {
  using namespace norvale::standin;
  RecordCall(L"SomProxy.dll", L"Install", {Arg(path), Arg(name)});
  return 1;
}

static_assert(std::is_same<decltype(&Install), norvale::LibraryEntryFn>::value,
              "the entry the installer calls");
