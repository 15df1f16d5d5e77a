// How a stand-in program records the way it was started.
#include "standin_program.h"

#include <windows.h>
#include <shellapi.h>

#include "common/unique_handle.h"
#include "standin_record.h"

namespace norvale {
namespace standin {

std::vector<std::wstring> ProgramArguments() {
  std::vector<std::wstring> arguments;
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
  UniqueLocal owner(reinterpret_cast<HLOCAL>(argv));
  for (int i = 1; argv && i < count; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

void RecordProgramStart(const wchar_t* program) {
  // The record takes a fixed list, so the arguments travel as one field each
  // by building the line's tail here.
  std::wstring tail;
  for (const auto& argument : ProgramArguments()) {
    if (!tail.empty()) tail += L"\t";
    tail += argument;
  }
  if (tail.empty()) {
    RecordCall(program, L"run");
  } else {
    RecordCall(program, L"run", {tail});
  }
}

}  // namespace standin
}  // namespace norvale
