// Reading what the report endpoint and the stand-in browser recorded.
#include "report/report_endpoint.h"

#include <winsock2.h>

#include "common/reg_key.h"
#include "common/wstr.h"
#include "support/test_paths.h"

namespace norvale::test {
namespace {

// Reads in 4096-byte chunks until ReadFile fails or returns nothing; an unopenable file gives "",
// which becomes no lines or port 0. FILE_SHARE_WRITE lets the open succeed while the log's writer
// still holds it.
std::string ReadAll(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string bytes;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(file);
  return bytes;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // CRLF and LF logs read alike, and blank lines are dropped: "a\r\n\r\nb" gives {"a", "b"}.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// A TCP socket and the address of 127.0.0.1:`port` (0: any free port).
SOCKET LoopbackSocket(int port, sockaddr_in* address) {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  *address = {};
  address->sin_family = AF_INET;
  address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 leaves sin_port zero, so bind lets the system pick a free port.
  address->sin_port = htons(static_cast<u_short>(port));
  return socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
}

constexpr wchar_t kRequestLog[] = L"C:\\report\\requests.log";
constexpr wchar_t kBrowserLog[] = L"C:\\report\\browser.log";

}  // namespace

// atoi stops at the first non-digit, so a trailing newline is harmless; a missing file gives 0.
int ReportServerPort() { return atoi(ReadAll(L"C:\\report\\port").c_str()); }

std::wstring ReportServerUrl() { return FormatW(L"http://127.0.0.1:%d/", ReportServerPort()); }

int ClosedPort() {
  sockaddr_in address;
  SOCKET s = LoopbackSocket(0, &address);
  int length = sizeof(address);
  bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  // getsockname reads back the port the system chose for the port-0 bind.
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  closesocket(s);  // the port was free a moment ago and nothing listens on it now
  return ntohs(address.sin_port);
}

// Wine's proxy requests name the default port ("http://host:80/..."); the
// address the installer formed has none.
std::vector<std::string> WithoutDefaultPort(std::vector<std::string> lines) {
  for (std::string& line : lines) {
    size_t scheme = line.find("://");
    size_t port = scheme == std::string::npos ? scheme : line.find(":80/", scheme + 3);
    size_t slash = scheme == std::string::npos ? scheme : line.find('/', scheme + 3);
    if (port != std::string::npos && port < slash) line.erase(port, 3);
  }
  return lines;
}

std::vector<std::string> ReportRequests(DWORD settle_ms) {
  std::vector<std::string> lines = Lines(ReadAll(kRequestLog));
  for (;;) {
    // Sleeps and rereads until two reads in a row agree in count, so requests still being logged
    // are included; an idle log returns after one sleep.
    Sleep(settle_ms);
    std::vector<std::string> again = Lines(ReadAll(kRequestLog));
    if (again.size() == lines.size()) return WithoutDefaultPort(again);
    lines = again;
  }
}

void ClearReportRequests() {
  // TRUNCATE_EXISTING empties the log but never creates it.
  HANDLE file = CreateFileW(kRequestLog, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            TRUNCATE_EXISTING, 0, nullptr);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

void SetUserExperience(int consent) {
  const wchar_t kExperience[] = L"SOFTWARE\\NorvaleVantaSecurity\\Experience";
  // Deleting the key first means a negative consent leaves no value, not an old one.
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, kExperience);
  if (consent < 0) return;
  RegKey key;
  key.Create(HKEY_LOCAL_MACHINE, kExperience, KEY_SET_VALUE);
  key.WriteDword(L"UserExperience", static_cast<DWORD>(consent));
}

void UseReportProxy(int port) {
  RegKey settings;
  settings.Create(HKEY_CURRENT_USER,
                  L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", KEY_SET_VALUE);
  settings.WriteDword(L"ProxyEnable", port != 0);
  // Turning the proxy off leaves the last ProxyServer value in place.
  if (port != 0) settings.WriteString(L"ProxyServer", FormatW(L"127.0.0.1:%d", port));
}

std::vector<std::wstring> BrowserStarts(size_t at_least, DWORD wait_ms) {
  DWORD start = GetTickCount();
  std::vector<std::string> lines = Lines(ReadAll(kBrowserLog));
  // Returns whatever is there once at_least lines exist or wait_ms has passed; the unsigned tick
  // difference survives GetTickCount wraparound.
  while (lines.size() < at_least && GetTickCount() - start < wait_ms) {
    Sleep(100);
    lines = Lines(ReadAll(kBrowserLog));
  }
  std::vector<std::wstring> wide;
  for (const auto& line : lines) wide.push_back(Utf8ToWide(line));
  return wide;
}

void ClearBrowserStarts() { DeleteFileW(kBrowserLog); }

std::wstring InstallStandInBrowser(const std::wstring& folder, const std::wstring& name) {
  // An existing folder is kept, and FALSE lets CopyFileW replace an earlier file of that name.
  CreateDirectoryW(folder.c_str(), nullptr);
  std::wstring path = JoinPath(folder, name);
  CopyFileW(BinFile(L"browser_standin.exe").c_str(), path.c_str(), FALSE);
  return path;
}

std::string Fetch(const std::string& target) {
  // A plain socket: the test's own questions to the endpoint need none of
  // the download service's caching (which refuses long or extension-less paths).
  sockaddr_in address;
  SOCKET s = LoopbackSocket(ReportServerPort(), &address);
  std::string answer;
  if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
    // HTTP/1.0 without keep-alive means the endpoint closes after its answer, which ends the recv
    // loop.
    std::string request = "GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    send(s, request.data(), static_cast<int>(request.size()), 0);
    char buffer[4096];
    int got = 0;
    while ((got = recv(s, buffer, sizeof(buffer), 0)) > 0) answer.append(buffer, got);
  }
  closesocket(s);
  size_t body = answer.find("\r\n\r\n");
  // The body follows the first blank line; a failed connect or headerless answer gives "".
  return body == std::string::npos ? std::string() : answer.substr(body + 4);
}

}  // namespace norvale::test
