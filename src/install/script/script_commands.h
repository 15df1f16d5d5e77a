// How maintenance commands are read: the fields of a command line, numbers in
// them, the folder ids of file commands and the fan-out of a current-user
// registry command to every profile. Plain functions, no system calls.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace norvale {

// Fields separated by "|". Every field but the last loses its trailing
// blanks, tabs, CR and LF; leading blanks stay; an empty field between two
// separators is kept; a separator at the very end adds no field.
std::vector<std::wstring> SplitCommandFields(const std::wstring& value);

// A decimal number read like wcstol base 10: leading blanks and a sign are
// allowed, reading stops at the first non-digit, no digits give 0.
long ReadDecimal(const std::wstring& text);

// The sleep a "terminate_and_wait" asks for: a negative number waits not at
// all and no wait is longer than `limit_ms`.
DWORD WaitMilliseconds(const std::wstring& text, DWORD limit_ms);

// The shell folder number (CSIDL) of a file command's folder id ("desktop",
// "fonts", ...), ignoring case; -1 for an unknown id.
int FolderIdCsidl(const std::wstring& id);

// A registry command on "HKCU" (not the long form) becomes one command per
// profile, on HKEY_USERS below that profile's hive; other commands, and
// commands no profile maps, give nothing.
std::vector<std::vector<std::wstring>> ExpandUserRegistryCommand(
    const std::vector<std::wstring>& fields, const std::vector<std::wstring>& profiles);

}  // namespace norvale
