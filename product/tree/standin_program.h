// How a stand-in program records the way it was started.
#pragma once

#include <string>
#include <vector>

namespace norvale {
namespace standin {

// The program's arguments after its own name, split like the C runtime does.
std::vector<std::wstring> ProgramArguments();

// Records "<program>\trun\t<argument>..." in the shared call log.
void RecordProgramStart(const wchar_t* program);

}  // namespace standin
}  // namespace norvale
