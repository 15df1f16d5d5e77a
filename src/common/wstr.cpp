// Wide-string helpers.
#include "common/wstr.h"

#include <windows.h>

#include <cwchar>
#include <cwctype>

namespace norvale {

// The first call only counts UTF-16 units and the second fills a buffer of exactly that size;
// empty input and a failed count both give an empty string, so callers cannot tell them apart.
static std::wstring MultiToWide(UINT code_page, const std::string& s) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(code_page, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(code_page, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
  return out;
}

std::wstring Utf8ToWide(const std::string& s) { return MultiToWide(CP_UTF8, s); }
std::wstring AnsiToWide(const std::string& s) { return MultiToWide(CP_ACP, s); }

// The same two passes in the other direction, where n counts bytes: L"é" becomes 2 bytes.
std::string WideToUtf8(const std::wstring& s) {
  if (s.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0,
                              nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n, nullptr,
                      nullptr);
  return out;
}

// The length is measured on a copy of the argument list, because measuring consumes it; one extra
// character holds the terminator _vsnwprintf writes, then the string is trimmed to n. A format
// error (negative n) or empty output gives "".
std::wstring FormatW(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  int n = _vscwprintf(format, copy);
  va_end(copy);
  std::wstring out;
  if (n > 0) {
    out.resize(static_cast<size_t>(n) + 1);
    _vsnwprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<size_t>(n));
  }
  va_end(args);
  return out;
}

std::string FormatA(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  int n = vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out;
  if (n > 0) {
    out.resize(static_cast<size_t>(n) + 1);
    vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<size_t>(n));
  }
  va_end(args);
  return out;
}

// There is always at least one piece: "" gives {""}, "a,,b" gives {"a", "", "b"}, and a trailing
// separator adds an empty last piece.
std::vector<std::wstring> Split(const std::wstring& s, wchar_t separator) {
  std::vector<std::wstring> parts;
  size_t start = 0;
  for (;;) {
    size_t pos = s.find(separator, start);
    if (pos == std::wstring::npos) {
      parts.push_back(s.substr(start));
      return parts;
    }
    parts.push_back(s.substr(start, pos - start));
    start = pos + 1;
  }
}

// An empty folder returns the name unchanged; a separator is added only when the folder lacks one
// at its end, and the name is not checked for a leading one.
std::wstring JoinPath(const std::wstring& folder, const std::wstring& name) {
  if (folder.empty()) return name;
  if (folder.back() == L'\\' || folder.back() == L'/') return folder + name;
  return folder + L'\\' + name;
}

// A path with no separator has an empty folder, and "C:\x" gives "C:" without its backslash.
std::wstring FolderOf(const std::wstring& path) {
  size_t pos = path.find_last_of(L"\\/");
  return pos == std::wstring::npos ? std::wstring() : path.substr(0, pos);
}

// A path ending in a separator, such as "C:\dir\", gives an empty name.
std::wstring FileNameOf(const std::wstring& path) {
  size_t pos = path.find_last_of(L"\\/");
  return pos == std::wstring::npos ? path : path.substr(pos + 1);
}

}  // namespace norvale
