// Small wide-string helpers shared by every subsystem.
#pragma once

#include <cstdarg>
#include <string>
#include <vector>

namespace norvale {

std::wstring ToLower(std::wstring s);
bool EqualsNoCase(const std::wstring& a, const std::wstring& b);
bool EndsWithNoCase(const std::wstring& s, const std::wstring& suffix);

// UTF-8 <-> UTF-16 and the thread's ANSI code page -> UTF-16.
std::wstring Utf8ToWide(const std::string& s);
std::string WideToUtf8(const std::wstring& s);
std::wstring AnsiToWide(const std::string& s);

// printf-style formatting into a wide string (no length limit).
std::wstring FormatW(const wchar_t* format, ...);
std::string FormatA(const char* format, ...);

// Splits at every separator; empty pieces are kept.
std::vector<std::wstring> Split(const std::wstring& s, wchar_t separator);

// Path helpers on plain strings (no file system access).
std::wstring JoinPath(const std::wstring& folder, const std::wstring& name);
std::wstring FolderOf(const std::wstring& path);     // without the trailing backslash
std::wstring FileNameOf(const std::wstring& path);   // text after the last backslash or slash

}  // namespace norvale
