// The reports of an install's outcome and of a damaged product file.
#pragma once

#include <windows.h>

#include <string>

namespace norvale {

// "UserExperience" under SOFTWARE\NorvaleVantaSecurity\Experience; 1 when it
// cannot be read.
DWORD ReadUserExperienceConsent();

// The address the outcome `code` is reported to; empty when nothing is sent
// (a failure without an error link).
std::wstring InstallResultUrl(int code);

// Thread routine: reports the outcome (the code is the parameter). Its caller
// waits for it a bounded time.
DWORD WINAPI ReportInstallResult(void* code);

// Reports a product file that failed its trust check, with the user's answer
// to the reinstall offer; waits for the request at most 4 seconds.
void ReportDamagedFile(const std::wstring& path, bool accepted);

}  // namespace norvale
