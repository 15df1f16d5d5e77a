// The archive's item names: which are refused, and where an accepted one
// lands. An accepted name must stay below the output folder however Windows
// reads its components.
#include "fuzz_check.h"
#include "payload/archive_paths.h"

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Windows drops trailing dots and spaces of a component; what is left of a
// component with two dots or more and nothing else is a step up.
bool ClimbsAsWindowsReadsIt(const std::wstring& component) {
  size_t end = component.size();
  while (end > 0 && (component[end - 1] == L'.' || component[end - 1] == L' ')) --end;
  return end == 0 && component.find(L"..") != std::wstring::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::wstring item = fuzz::Utf16Units(data, size);
  const bool safe = norvale::IsSafeItemPath(item);
  if (!safe) return 0;

  FUZZ_REQUIRE(!item.empty() && !IsSeparator(item[0]));
  FUZZ_REQUIRE(item.find(L':') == std::wstring::npos);
  std::wstring component;
  for (size_t i = 0; i <= item.size(); ++i) {
    if (i == item.size() || IsSeparator(item[i])) {
      FUZZ_REQUIRE(!ClimbsAsWindowsReadsIt(component));
      component.clear();
    } else {
      component.push_back(item[i]);
    }
  }

  for (const std::wstring folder : {L"C:\\Out", L"C:\\Out\\"}) {
    const std::wstring path = norvale::ItemOutputPath(folder, item);
    FUZZ_REQUIRE(path.compare(0, 7, L"C:\\Out\\") == 0);
    FUZZ_REQUIRE(path.size() == 7 + item.size());
    FUZZ_REQUIRE(path.find(L'/') == std::wstring::npos);
    FUZZ_REQUIRE(path.find(L':', 2) == std::wstring::npos);
  }
  return 0;
}
