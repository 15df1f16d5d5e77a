// What a stand-in entry answers: 1 (done) unless a test chose another value
// as the DWORD named by the entry under
// HKLM\SOFTWARE\NorvaleStandIn\<library file name> (32-bit view).
#pragma once

namespace norvale {
namespace standin {

int ChosenAnswer(const wchar_t* library, const wchar_t* entry, int usual = 1);

}  // namespace standin
}  // namespace norvale
