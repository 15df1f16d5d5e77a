// The installer's command line: options written as "/name" or "/name:value",
// names ignoring case, a later occurrence replacing an earlier one.
#pragma once

#include <map>
#include <string>

namespace norvale {

class CCommandLine {
 public:
  // Splits the arguments (not the program name) with the platform's quoting
  // rules and keeps every argument that begins with "/": the name up to the
  // first `separator`, lower-cased, and the value after it without its
  // surrounding double quotes. A null text means this process's command line
  // (whose first element, the program, is skipped). False only when the text
  // cannot be split.
  bool ParseCommandLine(const wchar_t* command_line, wchar_t separator);
  // One argument as ParseCommandLine keeps it: ignored unless it begins with
  // "/"; a later option of the same name replaces an earlier one.
  void AddArgument(const wchar_t* argument, wchar_t separator);
  // True and the value when the option was given (also with an empty value).
  bool GetOption(const std::wstring& name, std::wstring* value) const;
  bool empty() const { return options_.empty(); }

 private:
  std::map<std::wstring, std::wstring> options_;
};

// True when "/elevated" occurs anywhere in the text, ignoring case: the mark of
// the elevated restart.
bool HasElevatedMark(const std::wstring& command_line);

}  // namespace norvale
