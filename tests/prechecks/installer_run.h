// Runs the built Installer.exe (beside the test program) and waits for it.
#pragma once

#include <windows.h>

#include <string>

namespace norvale::test {

std::wstring BinFolder();  // the folder of the running test program
// Starts Installer.exe (or another program of the bin folder) with the
// arguments; returns its exit code, or -1 when it could not start or did
// not end within the limit (then it is terminated).
DWORD RunProgram(const std::wstring& program, const std::wstring& arguments,
                 DWORD limit_ms = 120000);
inline DWORD RunInstaller(const std::wstring& arguments, DWORD limit_ms = 120000) {
  return RunProgram(BinFolder() + L"\\Installer.exe", arguments, limit_ms);
}

}  // namespace norvale::test
