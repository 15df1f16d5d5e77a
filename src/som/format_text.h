// printf-style formatting of wide text for the elements' SetTextFormat.
#pragma once

#include <cstdarg>
#include <string>

namespace norvale {

std::wstring FormatTextV(const wchar_t* format, va_list args);

}  // namespace norvale
