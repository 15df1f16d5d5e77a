// The stand-in product's call record: every entry point of a stand-in appends
// one line naming its library, its entry and its arguments, and tests read the
// lines back to see what the installer really called.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace norvale {
namespace standin {

// One argument in a record. Null pointers are recorded as "(null)".
std::wstring Arg(const wchar_t* text);
std::wstring Arg(long long number);
std::wstring HexArg(unsigned long long number);

// Appends "<library>\t<entry>\t<arg>\t<arg>..." (UTF-8, CR LF) to the call log.
void RecordCall(const wchar_t* library, const wchar_t* entry,
                std::initializer_list<std::wstring> arguments = {});

// "<common application data>\NorvaleStandIn\calls.log".
std::wstring CallLogPath();

// The recorded calls, one per line, in the order they were made.
std::vector<std::wstring> ReadCalls();

// Lines of ReadCalls() that start with "<library>\t<entry>".
std::vector<std::wstring> ReadCallsOf(const wchar_t* library, const wchar_t* entry);

// Empties the log (tests start from a clean record).
void ClearCalls();

}  // namespace standin
}  // namespace norvale
