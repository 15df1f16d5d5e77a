// Access lists in a form tests compare with an expected text: of a security
// descriptor, or of a file or folder read back from the file system.
#pragma once

#include <windows.h>

#include <string>

namespace norvale::test {

// The description below of a descriptor in memory.
std::string DescribeDescriptor(PSECURITY_DESCRIPTOR descriptor);

// "protected" or "inherits", then one "allow:<SID>" or "deny:<SID>" per entry
// of the access list, in order, with the full access mask when it is not
// 0x1F01FF (full control); "unreadable" when it cannot be read.
std::string DescribeAccess(const std::wstring& path);

}  // namespace norvale::test
