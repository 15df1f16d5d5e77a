// Elevation decision and the elevated restart of this program.
#include "startup/elevation.h"

#include <windows.h>
#include <shlobj.h>

#include "common/reg_key.h"
#include "common/unique_handle.h"
#include "report/checked_calls.h"
#include "startup/command_line.h"

namespace norvale {
namespace {

// Empty until SetElevationTexts; ShowFailure shows whatever is stored at that moment.
ElevationTexts g_texts;

const wchar_t kPolicyKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";

// A missing key, a missing value or any value but 1 counts as off.
bool EnableLuaIsOn() {
  RegKey key;
  if (key.Open(HKEY_LOCAL_MACHINE, kPolicyKey, KEY_QUERY_VALUE) != ERROR_SUCCESS)
    return false;
  return key.ReadDword(L"EnableLUA").value_or(0) == 1;
}

void ShowFailure() {
  MessageBoxW(nullptr, g_texts.failed_message.c_str(), g_texts.title.c_str(), MB_ICONINFORMATION);
}

// The token whose group membership tells whether the account is an administrator.
UniqueHandle AccountToken(HANDLE process_token) {
  // Before Vista there is no split token, so the process token itself is duplicated as an
  // identification token, the kind CheckTokenMembership accepts.
  if (CurrentOsFacts().major < 6) {
    UniqueHandle duplicate;
    if (!DuplicateToken(process_token, SecurityIdentification, duplicate.put())) return {};
    return duplicate;
  }
  TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
  DWORD size = 0;
  // Only a limited token has a full linked token to check; a default or full token gives none, and
  // IsAdminAccount then returns false.
  if (!GetTokenInformation(process_token, TokenElevationType, &type, sizeof(type), &size) ||
      type != TokenElevationTypeLimited)
    return {};
  TOKEN_LINKED_TOKEN linked = {};
  if (!GetTokenInformation(process_token, TokenLinkedToken, &linked, sizeof(linked), &size))
    return {};
  // The caller owns the linked token handle, closed by UniqueHandle.
  return UniqueHandle(linked.LinkedToken);
}

}  // namespace

TokenFacts ReadTokenFacts() {
  TokenFacts facts;
  facts.user_is_admin = IsUserAnAdmin() != FALSE;
  UniqueHandle token;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put())) {
    TOKEN_ELEVATION elevation = {};
    DWORD size = 0;
    if (GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof(elevation), &size))
      facts.elevated = elevation.TokenIsElevated != 0;
  }
  return facts;
}

bool DecideNeedsElevation(const OsFacts& os, const TokenFacts& token) {
  // Example: off XP, an administrator whose token is limited has elevated false, so elevation is
  // needed.
  if (os.IsXp()) return !token.user_is_admin;
  return !(token.user_is_admin && token.elevated);
}

bool NeedsElevation() { return DecideNeedsElevation(CurrentOsFacts(), ReadTokenFacts()); }

bool IsAdminAccount() {
  UniqueHandle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, token.put()))
    return false;
  UniqueHandle account = AccountToken(token.get());
  if (!account) return false;
  BYTE sid[SECURITY_MAX_SID_SIZE];
  DWORD sid_size = sizeof(sid);
  if (!CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid, &sid_size)) return false;
  BOOL member = FALSE;
  // A failed membership check counts as not a member.
  return CheckTokenMembership(account.get(), sid, &member) && member;
}

RestartAction DecideRestart(bool marked_elevated, bool admin_account, bool enable_lua) {
  // A process already carrying the mark never restarts again, whatever the account.
  if (marked_elevated) return RestartAction::kShowFailure;
  if (admin_account || enable_lua) return RestartAction::kRunAs;
  return RestartAction::kImpossible;
}

void SetElevationTexts(const ElevationTexts& texts) { g_texts = texts; }

bool RestartElevated(bool show_failure) {
  const std::wstring command_line = GetCommandLineW();
  // With the mark, the path, token and registry are not read, since DecideRestart then looks only
  // at the mark.
  const bool marked = HasElevatedMark(command_line);
  wchar_t path[MAX_PATH];
  if (!marked) {
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return false;
  }
  // Either an administrator account or EnableLUA on gives kRunAs.
  switch (DecideRestart(marked, !marked && IsAdminAccount(), !marked && EnableLuaIsOn())) {
    case RestartAction::kShowFailure:
      ShowFailure();
      return false;
    case RestartAction::kRunAs: {
      // The whole command line, program path included, becomes the parameters; the restarted
      // process then sees that path as an ordinary argument, which AddArgument ignores because it
      // does not begin with "/".
      const std::wstring parameters = command_line + L" /elevated";
      ShellExecuteChecked(nullptr, L"runas", path, parameters.c_str(), nullptr, SW_SHOWNORMAL);
      // True as soon as the request is made; the result of ShellExecuteChecked is not examined
      // here.
      return true;
    }
    case RestartAction::kImpossible:
      if (show_failure) ShowFailure();
      return false;
  }
  return false;
}

}  // namespace norvale
