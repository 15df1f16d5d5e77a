// Loading, opening and entering product files only when they are genuine; an
// untrusted one brings up the damaged-file notice (which may send a report),
// so these calls sit above the library bridge that vouches for the file.
#pragma once

#include <windows.h>

#include <string>

namespace norvale {

// Each acts only on a trusted file; an untrusted one gets the damaged-file
// notice and nothing is loaded or opened.
HMODULE LoadLibraryChecked(const std::wstring& path);
HINSTANCE ShellExecuteChecked(HWND window, const wchar_t* verb, const wchar_t* file,
                              const wchar_t* parameters, const wchar_t* directory, int show);

// Loads a trusted library (it stays loaded) and enters its export `name` with
// (path, name); the export's result, or 0 when library or export is missing.
int CallLibraryExport(const std::wstring& path, const std::wstring& name);

}  // namespace norvale
