// Ends the processes whose program lies in a folder: what a restart or a
// logon started again from the install folder, which holds the files a
// rollback must put back.
#pragma once

#include <string>
#include <vector>

namespace norvale {

// Ends every process (but this one) whose program is below `folder` and waits
// for each to go, at most `wait_ms` in all. Returns the programs ended.
std::vector<std::wstring> EndProcessesRunningFrom(const std::wstring& folder, unsigned long wait_ms);

}  // namespace norvale
