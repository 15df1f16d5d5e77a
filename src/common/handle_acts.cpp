// Run-time lookups of the handle calls that XP's kernel32 lacks.
#include "common/handle_acts.h"

namespace norvale {
namespace {

using GetFinalPathFn = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);
using SetInformationFn = BOOL(WINAPI*)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);

// Laid out like the native I/O status block, where `information` receives the number of bytes the
// call wrote.
struct IoStatusBlock {
  union {
    LONG status;
    void* pointer;
  };
  ULONG_PTR information;
};
using NtSetInformationFileFn = LONG(WINAPI*)(HANDLE, IoStatusBlock*, void*, ULONG, int);
using NtQueryDirectoryFileFn = LONG(WINAPI*)(HANDLE, HANDLE, void*, void*, IoStatusBlock*, void*,
                                             ULONG, int, BOOLEAN, void*, BOOLEAN);
// These are native information-class numbers, passed as the last argument of the ntdll calls.
constexpr int kFileBothDirectoryInformation = 3;
constexpr int kFileBasicInformation = 4;
constexpr int kFileDispositionInformation = 13;
// As a LONG this status is negative, so it has to be tested before the general `status < 0`
// failure test.
constexpr LONG kStatusNoMoreFiles = static_cast<LONG>(0x80000006);

// The native call's record of one folder entry (the same on every version
// since Windows 2000).
struct BothDirectoryEntry {
  // Byte offset from this record to the next one in the same buffer; zero on the last record.
  ULONG next_entry_offset;
  ULONG file_index;
  LARGE_INTEGER creation_time, last_access_time, last_write_time, change_time;
  LARGE_INTEGER end_of_file, allocation_size;
  ULONG file_attributes;
  ULONG file_name_length;  // bytes
  ULONG ea_size;
  CCHAR short_name_length;
  WCHAR short_name[12];
  // Declared with one element, but the record actually holds file_name_length bytes of name, with
  // no terminator.
  WCHAR file_name[1];
};

struct BasicInformation {
  LARGE_INTEGER creation_time, last_access_time, last_write_time, change_time;
  ULONG file_attributes;
};

// GetModuleHandleW does not load a module, so this finds only functions in modules that are
// already loaded (ntdll and kernel32 always are); the cast through void* converts between
// function-pointer types.
template <typename Fn>
Fn Lookup(const wchar_t* module, const char* name) {
  HMODULE loaded = GetModuleHandleW(module);
  return loaded ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(loaded, name)))
                : nullptr;
}

// The function-local static does the lookup once, on the first call, and keeps the result for
// later calls.
NtSetInformationFileFn NtSetInformation() {
  static const NtSetInformationFileFn nt_set =
      Lookup<NtSetInformationFileFn>(L"ntdll.dll", "NtSetInformationFile");
  return nt_set;
}

GetFinalPathFn FinalPathCall() {
  static const GetFinalPathFn get_final =
      Lookup<GetFinalPathFn>(L"kernel32.dll", "GetFinalPathNameByHandleW");
  return get_final;
}

}  // namespace

bool FinalPathsKnown() { return FinalPathCall() != nullptr; }

std::wstring FinalPathOfHandle(HANDLE file, DWORD flags) {
  const GetFinalPathFn get_final = FinalPathCall();
  if (get_final == nullptr) return std::wstring();
  std::wstring name(MAX_PATH, L'\0');
  // The first call uses MAX_PATH; a longer name returns the size it needs, terminator included.
  // For a name of 300 characters the call returns 301, the buffer grows to 301, and the second
  // call returns 300. A name that grows again between the two calls gives an empty result.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DWORD n = get_final(file, &name[0], static_cast<DWORD>(name.size()), flags);
    if (n == 0) return std::wstring();
    // On success the count excludes the terminator, so it is always less than the buffer size.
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
  // The kernel32 call is used where it exists; otherwise the native call below marks the file.
  if (set_information != nullptr) {
    FILE_DISPOSITION_INFO dispose = {TRUE};
    return set_information(file, FileDispositionInfo, &dispose, sizeof(dispose)) != FALSE;
  }
  const NtSetInformationFileFn nt_set = NtSetInformation();
  if (nt_set == nullptr) return false;
  IoStatusBlock io = {};
  BOOLEAN delete_file = TRUE;
  // A native status counts as success when it is zero or positive, so informational statuses pass
  // too.
  return nt_set(file, &io, &delete_file, sizeof(delete_file), kFileDispositionInformation) >= 0;
}

bool ListFolderThroughHandle(HANDLE folder, std::vector<std::wstring>* names) {
  // The native call on every version: the one path XP has, and what the
  // newer kernel32 listing by handle calls itself.
  static const NtQueryDirectoryFileFn query =
      Lookup<NtQueryDirectoryFileFn>(L"ntdll.dll", "NtQueryDirectoryFile");
  if (query == nullptr) return false;
  // 8-byte alignment suits the LARGE_INTEGER fields of each record; one call fills as many records
  // as fit.
  alignas(8) BYTE buffer[16 * 1024];
  // The first query restarts the scan at the folder's start; later ones continue from where the
  // handle's previous read stopped.
  for (BOOLEAN restart = TRUE;; restart = FALSE) {
    IoStatusBlock io = {};
    const LONG status = query(folder, nullptr, nullptr, nullptr, &io, buffer, sizeof(buffer),
                              kFileBothDirectoryInformation, FALSE, nullptr, restart);
    if (status == kStatusNoMoreFiles) return true;
    if (status < 0) return false;
    if (io.information == 0) return true;  // nothing was written: nothing more to read
    for (const BYTE* at = buffer;;) {
      const auto* entry = reinterpret_cast<const BothDirectoryEntry*>(at);
      // The record's length is in bytes, so dividing by sizeof(WCHAR) gives the character count.
      std::wstring name(entry->file_name, entry->file_name_length / sizeof(WCHAR));
      if (name != L"." && name != L"..") names->push_back(std::move(name));
      if (entry->next_entry_offset == 0) break;
      at += entry->next_entry_offset;
    }
  }
}

bool SetAttributesThroughHandle(HANDLE file, DWORD attributes) {
  const NtSetInformationFileFn nt_set = NtSetInformation();
  if (nt_set == nullptr) return false;
  BasicInformation basic = {};  // zero times: left as they are
  basic.file_attributes = attributes;
  IoStatusBlock io = {};
  return nt_set(file, &io, &basic, sizeof(basic), kFileBasicInformation) >= 0;
}

}  // namespace norvale
