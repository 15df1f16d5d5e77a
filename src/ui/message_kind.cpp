// Message kinds from configured text keys, and their icons.
#include "ui/message_kind.h"

namespace norvale {

UINT MessageKindOfKey(const std::wstring& key) {
  if (key.compare(0, 6, L"ERROR_") == 0) return MB_ICONERROR;
  if (key == L"NEED_REBOOT" || key == L"ID_UPDATE_PROMPT" || key == L"ID_UPDATE_PROMPT_LOGOFF")
    return MB_ICONWARNING;
  return MB_ICONINFORMATION;
}

int MessageIconCell(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONWARNING: return 1;
    case MB_ICONERROR: return 2;
    default: return 0;
  }
}

}  // namespace norvale
