// Reading maintenance commands.
#include "install/script/script_commands.h"

#include <cwchar>

#include "common/wstr.h"
#include "install/script/registry_location.h"
#include "install/users/user_profiles.h"

namespace norvale {
namespace {

struct FolderIdRow {
  const wchar_t* id;
  int csidl;
};
// FolderIdCsidl walks these rows in order and returns the number of the first id that matches,
// ignoring case.
const FolderIdRow kFolderIds[] = {
    {L"desktop", 0},    {L"programs", 2},          {L"personal", 5},   {L"favorites", 6},
    {L"startup", 7},    {L"recent", 8},            {L"sendto", 9},     {L"startmenu", 11},
    {L"desktopdirectory", 16}, {L"fonts", 20},     {L"appdata", 26},   {L"cookies", 33},
    {L"history", 34},   {L"windows", 36},          {L"mypictures", 39},
};

}  // namespace

std::vector<std::wstring> SplitCommandFields(const std::wstring& value) {
  std::vector<std::wstring> fields;
  size_t start = 0;
  for (;;) {
    // Example: "a |b||" gives "a", "b" and an empty field; after the final "|" start equals the
    // size, so nothing more is pushed.
    size_t bar = value.find(L'|', start);
    if (bar == std::wstring::npos) {
      if (start < value.size()) fields.push_back(value.substr(start));
      return fields;
    }
    std::wstring field = value.substr(start, bar - start);
    size_t kept = field.find_last_not_of(L" \t\r\n");
    // A field of nothing but blanks has no kept character, so erase(0) leaves it empty rather than
    // dropping it.
    field.erase(kept == std::wstring::npos ? 0 : kept + 1);
    fields.push_back(field);
    start = bar + 1;
  }
}

long ReadDecimal(const std::wstring& text) { return std::wcstol(text.c_str(), nullptr, 10); }

DWORD WaitMilliseconds(const std::wstring& text, DWORD limit_ms) {
  long value = ReadDecimal(text);
  // Text without digits reads as 0 and also waits not at all; "45000" with a limit of 30000 gives
  // 30000.
  if (value <= 0) return 0;
  return static_cast<unsigned long>(value) > limit_ms ? limit_ms : static_cast<DWORD>(value);
}

int FolderIdCsidl(const std::wstring& id) {
  for (const FolderIdRow& row : kFolderIds)
    if (EqualsNoCase(id, row.id)) return row.csidl;
  return -1;
}

std::vector<std::vector<std::wstring>> ExpandUserRegistryCommand(
    const std::vector<std::wstring>& fields, const std::vector<std::wstring>& profiles) {
  std::vector<std::vector<std::wstring>> commands;
  // Needs at least verb, root and subkey; any fields after the subkey are carried over unchanged
  // into each expanded command.
  if (fields.size() < 3 || !EqualsNoCase(fields[1], L"HKCU")) return commands;
  for (const std::wstring& sid : profiles) {
    HKEY root = nullptr;
    std::wstring subkey;
    // A profile MapUserKey cannot map contributes no command, so the result may be shorter than
    // profiles.
    if (!MapUserKey(sid, HKEY_CURRENT_USER, fields[2], root, subkey)) continue;
    std::vector<std::wstring> command = {fields[0], RootNameFromKey(root), subkey};
    command.insert(command.end(), fields.begin() + 3, fields.end());
    commands.push_back(std::move(command));
  }
  return commands;
}

}  // namespace norvale
