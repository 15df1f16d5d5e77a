// The kind of each configured message, and the icon a kind shows.
#include <gtest/gtest.h>

#include "ui/message_kind.h"

namespace norvale {
namespace {

// Keys not listed as refusals, waits or restarts fall to information, including a lower-case
// error_ key and the empty key.
TEST(MessageKind, RefusalsAreErrorsWaitsAndRestartsWarnings) {
  const struct {
    const wchar_t* key;
    UINT kind;
  } cases[] = {
      {L"ERROR_NOTWRITEABLE", MB_ICONERROR},
      {L"ERROR_CNSAFEEXIST", MB_ICONERROR},
      {L"ERROR_NEWER_VERSION_INSTALLED", MB_ICONERROR},
      {L"NEED_REBOOT", MB_ICONWARNING},
      {L"ID_UPDATE_PROMPT", MB_ICONWARNING},
      {L"ID_UPDATE_PROMPT_LOGOFF", MB_ICONWARNING},
      {L"ID_UPDATE_PROMPT_DONE", MB_ICONINFORMATION},
      {L"UAC_MESSAGE", MB_ICONINFORMATION},
      {L"error_lower_case_is_no_refusal", MB_ICONINFORMATION},
      {L"", MB_ICONINFORMATION},
  };
  // Streaming the key names the failing row.
  for (const auto& c : cases) EXPECT_EQ(MessageKindOfKey(c.key), c.kind) << c.key;
}

// No icon, information and question share cell 0, warning takes 1 and error 2; button bits such as
// MB_OKCANCEL leave the cell unchanged.
TEST(MessageKind, EachKindHasItsIcon) {
  const struct {
    UINT type;
    int cell;
  } cases[] = {
      {0, 0},
      {MB_ICONINFORMATION, 0},
      {MB_ICONQUESTION, 0},
      {MB_ICONWARNING, 1},
      {MB_ICONERROR, 2},
      {MB_OKCANCEL | MB_ICONERROR, 2},
      {MB_OKCANCEL | MB_ICONWARNING, 1},
  };
  // The type prints in hex so it reads against the MB_ flag values.
  for (const auto& c : cases) EXPECT_EQ(MessageIconCell(c.type), c.cell) << std::hex << c.type;
}

}  // namespace
}  // namespace norvale
