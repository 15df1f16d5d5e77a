// Reads and clears PendingFileRenameOperations for tests.
#include "support/pending_renames.h"

#include <windows.h>

#include "common/unique_handle.h"

namespace norvale::test {
namespace {
constexpr wchar_t kSessionManager[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr wchar_t kPendingValue[] = L"PendingFileRenameOperations";
}  // namespace

std::vector<std::pair<std::wstring, std::wstring>> RecordedRenames() {
  std::vector<std::pair<std::wstring, std::wstring>> pairs;
  UniqueHkey key;
  // A missing key, a missing value or a value of another type all give an empty list.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_QUERY_VALUE, key.put()) !=
      ERROR_SUCCESS)
    return pairs;
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(key.get(), kPendingValue, nullptr, &type, nullptr, &size) !=
          ERROR_SUCCESS ||
      type != REG_MULTI_SZ)
    return pairs;
  std::wstring data(size / sizeof(wchar_t) + 2, L'\0');
  if (RegQueryValueExW(key.get(), kPendingValue, nullptr, &type,
                       reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS)
    return pairs;
  // Strings come in pairs; an empty target is a deletion, and an empty string
  // inside the list is that empty target, not the end.
  std::vector<std::wstring> strings;
  // The size from the second read counts the characters actually stored, and a string is taken
  // only when its terminating zero falls within that count.
  size_t count = size / sizeof(wchar_t);
  size_t start = 0;
  for (size_t i = 0; i < count; ++i) {
    if (data[i] == L'\0') {
      strings.push_back(data.substr(start, i - start));
      start = i + 1;
    }
  }
  while (!strings.empty() && strings.back().empty() && strings.size() % 2 == 1) strings.pop_back();
  // An unpaired last string is left out.
  for (size_t i = 0; i + 1 < strings.size(); i += 2) pairs.emplace_back(strings[i], strings[i + 1]);
  return pairs;
}

void ClearPendingRenames() {
  UniqueHkey key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, key.put()) ==
      ERROR_SUCCESS)
    RegDeleteValueW(key.get(), kPendingValue);
}

}  // namespace norvale::test
