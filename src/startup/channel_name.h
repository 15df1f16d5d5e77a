// A distribution channel carried in the program's own file name, as in
// "setup._ab.1234.5678_.exe".
#pragma once

#include <string>

namespace norvale {

// The 12 characters after "._" when the file name (without folder) is longer
// than 19 characters and ends in "._", two letters, ".", four digits, ".",
// four digits and "_.exe" (that last part ignoring case); else empty.
std::wstring ChannelFromFileName(const std::wstring& file_name);

// The channel of the running program's file name; empty when it has none.
std::wstring ChannelFromOwnFileName();

}  // namespace norvale
