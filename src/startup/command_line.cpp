// Command-line splitting into the option map.
#include "startup/command_line.h"

#include <windows.h>
#include <shellapi.h>

#include "common/unique_handle.h"
#include "common/wstr.h"

namespace norvale {
namespace {

std::wstring StripQuotes(const std::wstring& value) {
  size_t first = value.find_first_not_of(L'"');
  if (first == std::wstring::npos) return {};
  size_t last = value.find_last_not_of(L'"');
  return value.substr(first, last - first + 1);
}

}  // namespace

bool CCommandLine::ParseCommandLine(const wchar_t* command_line, wchar_t separator) {
  // The first element of a command line is split by the program-name rule,
  // which does not honour quotes in the middle of an argument: a text without
  // the program gets a stand-in one, so that its first option is split like
  // every other ("/s:"C:\My Apps"" stays one argument).
  std::wstring text = command_line ? L"installer " + std::wstring(command_line)
                                   : std::wstring(GetCommandLineW());
  int count = 0;
  UniqueLocal argv(reinterpret_cast<HLOCAL>(CommandLineToArgvW(text.c_str(), &count)));
  if (!argv) return false;
  auto* args = static_cast<wchar_t**>(argv.get());
  for (int i = 1; i < count; ++i) {
    const wchar_t* arg = args[i];
    if (arg[0] != L'/') continue;
    std::wstring body(arg + 1);
    size_t cut = body.find(separator);
    std::wstring name = cut == std::wstring::npos ? body : body.substr(0, cut);
    std::wstring value = cut == std::wstring::npos ? std::wstring() : body.substr(cut + 1);
    options_[ToLower(name)] = StripQuotes(value);
  }
  return true;
}

bool CCommandLine::GetOption(const std::wstring& name, std::wstring* value) const {
  auto it = options_.find(name);
  if (it == options_.end()) return false;
  if (value) *value = it->second;
  return true;
}

bool HasElevatedMark(const std::wstring& command_line) {
  return ToLower(command_line).find(L"/elevated") != std::wstring::npos;
}

}  // namespace norvale
