// Where a test program finds the build's binaries and the temporary folder.
#pragma once

#include <string>

namespace norvale::test {

// The path of the running test program.
std::wstring OwnExe();
// The folder of the running test program: the build puts every Windows binary
// there (Installer.exe, 7z.dll, the stand-in product). No trailing backslash.
std::wstring BinFolder();
// `name` in the bin folder.
std::wstring BinFile(const std::wstring& name);
// The temporary folder of this process, with its trailing backslash.
std::wstring TempPath();

}  // namespace norvale::test
