// Access lists in a form tests compare with an expected text.
#pragma once

#include <windows.h>

#include <string>

namespace norvale::test {

// "protected" or "inherits", then one "allow:<SID>" or "deny:<SID>" per entry
// of the access list, in order ("(inherited below)" before the SID when files
// and folders below inherit it), with the access mask when it is not full
// control; "unreadable" when there is none.
std::string DescribeDescriptor(PSECURITY_DESCRIPTOR descriptor);

}  // namespace norvale::test
