// Finding the user's browser and starting it with a lowered token.
#include "report/browser_launch.h"

#include <windows.h>
#include <shellapi.h>

#include "common/os_facts.h"
#include "common/reg_key.h"
#include "common/unique_handle.h"
#include "common/wstr.h"
#include "productlib/product_files.h"
#include "productlib/trusted_files.h"
#include "report/report_urls.h"

namespace norvale {
namespace {

// Registry values are read only when their stored size is below 260 bytes, terminator included.
// For example, a 129-character REG_SZ (260 bytes) is refused.
constexpr DWORD kCommandBytes = 260;  // registry texts read for a browser command
constexpr size_t kCommandLineChars = 519;
constexpr wchar_t kDownloadTemplate[] = L"https://www.norvale.com/d/vs/%s/%s/";

// Gives empty when the key cannot be opened, the value is missing or not REG_SZ, or it is too
// large. A null value name reads the key's default value.
std::wstring ReadCommandText(HKEY root, const std::wstring& key, const wchar_t* value) {
  RegKey k;
  if (k.Open(root, key, KEY_QUERY_VALUE) != ERROR_SUCCESS) return {};
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(k.get(), value, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      type != REG_SZ || size >= kCommandBytes)
    return {};
  return k.ReadString(value, kCommandBytes).value_or(L"");
}

// An empty progid gives empty rather than reading "\shell\open\command" at the root of
// HKEY_CLASSES_ROOT.
std::wstring OpenCommandOf(const std::wstring& progid) {
  if (progid.empty()) return {};
  return ReadCommandText(HKEY_CLASSES_ROOT, progid + L"\\shell\\open\\command", nullptr);
}

bool StartProcess(HANDLE token, const std::wstring& command_line) {
  // CreateProcessW and CreateProcessAsUserW may write into the command-line buffer, so a private
  // copy is passed.
  std::wstring buffer = command_line;
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  BOOL started =
      token ? CreateProcessAsUserW(token, nullptr, buffer.data(), nullptr, nullptr, FALSE, 0,
                                   nullptr, nullptr, &startup, &process)
            : CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &process);
  // The started process is not waited for. Both handles are closed at once, so the caller only
  // learns whether it started.
  if (!started) return false;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

// A primary copy of this process's token labelled medium integrity.
UniqueHandle MediumIntegrityToken() {
  UniqueHandle own;
  // TOKEN_ADJUST_DEFAULT is needed to set the integrity label, and TOKEN_ASSIGN_PRIMARY to hand
  // the token to CreateProcessAsUserW.
  if (!OpenProcessToken(GetCurrentProcess(),
                        TOKEN_DUPLICATE | TOKEN_QUERY | TOKEN_ADJUST_DEFAULT | TOKEN_ASSIGN_PRIMARY,
                        own.put()))
    return {};
  UniqueHandle primary;
  if (!DuplicateTokenEx(own.get(), 0, nullptr, SecurityImpersonation, TokenPrimary, primary.put()))
    return {};
  SID_IDENTIFIER_AUTHORITY label_authority = SECURITY_MANDATORY_LABEL_AUTHORITY;
  PSID medium = nullptr;
  if (!AllocateAndInitializeSid(&label_authority, 1, SECURITY_MANDATORY_MEDIUM_RID, 0, 0, 0, 0, 0,
                                0, 0, &medium))
    return {};
  TOKEN_MANDATORY_LABEL label = {};
  label.Label.Attributes = SE_GROUP_INTEGRITY;
  label.Label.Sid = medium;
  // The size covers the label structure plus the SID it points to.
  BOOL set = SetTokenInformation(primary.get(), TokenIntegrityLevel, &label,
                                 sizeof(label) + GetLengthSid(medium));
  // The SID is freed whether or not the label was set.
  FreeSid(medium);
  if (!set) return {};
  return primary;
}

}  // namespace

// Keeps only a leading quoted program. For example, "C:\b\b.exe" -- "%1" becomes "C:\b\b.exe". An
// unquoted command, or one with no closing quote, is returned whole, arguments included.
std::wstring CommandProgram(const std::wstring& command) {
  if (command.empty() || command[0] != L'"') return command;
  size_t close = command.find(L'"', 1);
  return close == std::wstring::npos ? command : command.substr(0, close + 1);
}

// A case-insensitive substring match. A matching line is started with this process's own token
// instead of the medium-integrity copy.
bool StartsUnlowered(const std::wstring& command_line) {
  std::wstring lower = ToLower(command_line);
  for (const wchar_t* name : {L"firefox", L"launcher.exe", L"browser.exe"})
    if (lower.find(name) != std::wstring::npos) return true;
  return false;
}

// The user's chosen http handler comes first, then the http class, then the IEXPLORE.EXE App Paths
// entry; OpenUrlInBrowser tries them in this order. The second form leaves the url unquoted. Empty
// commands are skipped, so the list may be empty.
std::vector<std::wstring> BrowserCommandLines(const std::wstring& url) {
  std::vector<std::wstring> lines;
  std::wstring progid = ReadCommandText(
      HKEY_CURRENT_USER,
      L"Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations\\http\\UserChoice",
      L"Progid");
  std::wstring chosen = CommandProgram(OpenCommandOf(progid));
  if (!chosen.empty()) lines.push_back(chosen + L" \"" + url + L"\"");
  std::wstring http = CommandProgram(OpenCommandOf(L"http"));
  if (!http.empty()) lines.push_back(http + L" " + url);
  std::wstring ie = CommandProgram(ReadCommandText(
      HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\IEXPLORE.EXE",
      nullptr));
  if (!ie.empty()) lines.push_back(ie + L" \"" + url + L"\"");
  return lines;
}

bool LaunchCommandLine(const std::wstring& command_line) {
  // Empty lines and lines over 519 characters are refused before anything is started.
  if (command_line.empty() || command_line.size() > kCommandLineChars) return false;
  if (StartsUnlowered(command_line)) return StartProcess(nullptr, command_line);
  UniqueHandle token = MediumIntegrityToken();
  // When the lowered token cannot be built, the line is not started at all.
  return token && StartProcess(token.get(), command_line);
}

bool OpenUrlInBrowser(const std::wstring& url) {
  if (url.empty()) return false;
  // On major version 5 the shell opens the url directly. A ShellExecuteW result above 32 means it
  // succeeded.
  if (CurrentOsFacts().major == 5) {
    return reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", url.c_str(), nullptr,
                                                   nullptr, SW_SHOWNORMAL)) > 32;
  }
  // The first line that starts ends the search.
  for (const std::wstring& line : BrowserCommandLines(url))
    if (LaunchCommandLine(line)) return true;
  return false;
}

std::wstring DownloadPageUrl(const std::wstring& language, const std::wstring& channel) {
  return FormatW(kDownloadTemplate, EscapeQueryValue(language).c_str(),
                 EscapeQueryValue(ToLower(channel)).c_str());
}

void OpenDownloadPage() {
  if (ProductFolder().empty()) return;
  std::wstring ini = JoinPath(ProductFolder(), product_file::kProductConfig);
  wchar_t language[128] = {}, channel[128] = {};
  GetPrivateProfileStringW(L"UI", L"language", L"", language, 128, ini.c_str());
  GetPrivateProfileStringW(L"UI", L"channel", L"", channel, 128, ini.c_str());
  // Nothing opens when either key is missing or empty. Values longer than the 128-character
  // buffers arrive truncated.
  if (!language[0] || !channel[0]) return;
  ShellExecuteW(nullptr, L"Open", DownloadPageUrl(language, channel).c_str(), nullptr, nullptr,
                SW_SHOW);
}

}  // namespace norvale
