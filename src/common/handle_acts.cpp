// Run-time lookups of the handle calls that XP's kernel32 lacks.
#include "common/handle_acts.h"

namespace norvale {
namespace {

using GetFinalPathFn = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);
using SetInformationFn = BOOL(WINAPI*)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);

struct IoStatusBlock {
  union {
    LONG status;
    void* pointer;
  };
  ULONG_PTR information;
};
using NtSetInformationFileFn = LONG(WINAPI*)(HANDLE, IoStatusBlock*, void*, ULONG, int);
constexpr int kFileDispositionInformation = 13;

template <typename Fn>
Fn Lookup(const wchar_t* module, const char* name) {
  HMODULE loaded = GetModuleHandleW(module);
  return loaded ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(loaded, name)))
                : nullptr;
}

}  // namespace

std::wstring FinalPathOfHandle(HANDLE file) {
  static const GetFinalPathFn get_final =
      Lookup<GetFinalPathFn>(L"kernel32.dll", "GetFinalPathNameByHandleW");
  if (get_final == nullptr) return std::wstring();
  std::wstring name(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DWORD n = get_final(file, &name[0], static_cast<DWORD>(name.size()),
                              FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return std::wstring();
    if (n < name.size()) {
      name.resize(n);
      return name;
    }
    name.assign(n, L'\0');  // n counts the terminator when the buffer was short
  }
  return std::wstring();
}

bool DeleteThroughHandle(HANDLE file) {
  static const SetInformationFn set_information =
      Lookup<SetInformationFn>(L"kernel32.dll", "SetFileInformationByHandle");
  if (set_information != nullptr) {
    FILE_DISPOSITION_INFO dispose = {TRUE};
    return set_information(file, FileDispositionInfo, &dispose, sizeof(dispose)) != FALSE;
  }
  static const NtSetInformationFileFn nt_set =
      Lookup<NtSetInformationFileFn>(L"ntdll.dll", "NtSetInformationFile");
  if (nt_set == nullptr) return false;
  IoStatusBlock io = {};
  BOOLEAN delete_file = TRUE;
  return nt_set(file, &io, &delete_file, sizeof(delete_file), kFileDispositionInformation) >= 0;
}

}  // namespace norvale
