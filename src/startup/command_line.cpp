// The option map of the command line.
#include "startup/command_line.h"

#include "common/wstr.h"

namespace norvale {
namespace {

// Removes every double quote at either end, not just one pair: `""C:\My Apps""` gives `C:\My
// Apps`, and inner quotes stay; an empty value or one made only of quotes gives an empty string.
std::wstring StripQuotes(const std::wstring& value) {
  size_t first = value.find_first_not_of(L'"');
  if (first == std::wstring::npos) return {};
  size_t last = value.find_last_not_of(L'"');
  return value.substr(first, last - first + 1);
}

}  // namespace

void CCommandLine::AddArgument(const wchar_t* argument, wchar_t separator) {
  if (argument[0] != L'/') return;
  std::wstring body(argument + 1);
  size_t cut = body.find(separator);
  // Without a separator the whole body is the name and the value is empty, so "/show" is stored as
  // "show" with "".
  std::wstring name = cut == std::wstring::npos ? body : body.substr(0, cut);
  std::wstring value = cut == std::wstring::npos ? std::wstring() : body.substr(cut + 1);
  // Only the name is lower-cased; the value keeps its case.
  options_[ToLower(name)] = StripQuotes(value);
}

// The lookup is exact and the keys are lower-case, so callers must pass lower-case names.
bool CCommandLine::GetOption(const std::wstring& name, std::wstring* value) const {
  auto it = options_.find(name);
  if (it == options_.end()) return false;
  if (value) *value = it->second;
  return true;
}

bool HasElevatedMark(const std::wstring& command_line) {
  // A plain substring search over the whole lower-cased text, not an option lookup.
  return ToLower(command_line).find(L"/elevated") != std::wstring::npos;
}

}  // namespace norvale
