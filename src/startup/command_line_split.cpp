// Command-line splitting with the platform's quoting rules.
#include "startup/command_line.h"

#include <windows.h>
#include <shellapi.h>

#include "common/unique_handle.h"

namespace norvale {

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
  for (int i = 1; i < count; ++i) AddArgument(args[i], separator);
  return true;
}

}  // namespace norvale
