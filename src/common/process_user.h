// The SID of the user this process runs as.
#pragma once

#include <string>

namespace norvale {

// "S-1-5-21-..." of the process token's user; empty when the token cannot be read.
std::wstring ProcessUserSid();

}  // namespace norvale
