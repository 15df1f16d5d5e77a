// Reads the answer a test chose for a stand-in entry.
#include "standin_answer.h"

#include <string>

#include "common/reg_key.h"

namespace norvale {
namespace standin {

int ChosenAnswer(const wchar_t* library, const wchar_t* entry, int usual) {
  RegKey key;
  if (key.Open(HKEY_LOCAL_MACHINE, std::wstring(L"SOFTWARE\\NorvaleStandIn\\") + library,
               KEY_QUERY_VALUE, RegView::k32) != ERROR_SUCCESS)
    return usual;
  return static_cast<int>(key.ReadDword(entry).value_or(static_cast<DWORD>(usual)));
}

}  // namespace standin
}  // namespace norvale
