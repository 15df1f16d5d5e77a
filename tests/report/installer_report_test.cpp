// Reports of the real Installer.exe and of the damaged-file notice, caught by
// the test's endpoint acting as this user's web proxy: every address the
// installer would send to the maker arrives there in full.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/product_info.h"
#include "common/result_codes.h"
#include "common/reg_key.h"
#include "common/unique_handle.h"
#include "common/wstr.h"
#include "config/installer_config.h"
#include "install/procedure/install_proc.h"
#include "install/procedure/installer_variant.h"
#include "install/procedure/test_support.h"
#include "productlib/public_dll_helper.h"
#include "productlib/trusted_files.h"
#include "report/damaged_file_notice.h"
#include "report/report_endpoint.h"
#include "report/url_settings.h"
#include "standin_record.h"
#include "support/run_program.h"
#include "support/system_box.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"

namespace norvale {
namespace {

constexpr DWORD kRunLimitMs = 240000;

// The proxy is read when this process first uses the web, so it is set first.
class ProxyEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { test::UseReportProxy(test::ReportServerPort()); }
};
auto* const g_proxy = ::testing::AddGlobalTestEnvironment(new ProxyEnvironment);

bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }
[[maybe_unused]] bool EndsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// "mid=<32 hex digits>&"
bool HasMachineId(const std::string& line) {
  size_t at = line.find("mid=");
  if (at == std::string::npos || line.size() < at + 37) return false;
  std::string mid = line.substr(at + 4, 32);
  return std::all_of(mid.begin(), mid.end(), [](char c) { return isxdigit(c); }) &&
         line[at + 36] == '&';
}

std::string Os() {
  BOOL wow64 = FALSE;
  IsWow64Process(GetCurrentProcess(), &wow64);
  return wow64 ? "os=6.1-x64" : "os=6.1-x86";
}

std::vector<std::wstring> ComponentCalls() {
  std::vector<std::wstring> calls;
  for (const std::wstring& line : standin::ReadCalls()) {
    for (const wchar_t* library : {L"NorvaleAvFlt.dll\t", L"qutmload.dll\t", L"bapi.dll\t",
                                   L"DrvUtility.dll\t", L"sbmon.dll\t"})
      if (line.rfind(library, 0) == 0) calls.push_back(line);
  }
  return calls;
}

// A fresh install enters every component once and its finish step sends the
// success report. The report goes to the maker's endpoint, or, when an
// installed product has a genuine locale file, to the address it names.
TEST(InstallerReports, FreshInstallComponentsAndTheSuccessReports) {
  standin::ClearCalls();
  test::ClearReportRequests();
  auto code = test::RunInstaller(L"/s:\"C:\\Apps\\\"", kRunLimitMs);
  ASSERT_TRUE(code.has_value());
  ASSERT_EQ(*code, 0u);
  // The finish step sends the success report once, and no failure report.
  const std::vector<std::string> sent = test::ReportRequests(1000);
  for (const std::string& line : sent)
    EXPECT_EQ(line.find("ins_err.htm"), std::string::npos) << "no failure report: " << line;
  EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                          [](const std::string& line) {
                            return line.rfind("GET http://report.norvale.com/safei18n/ins.htm?", 0) == 0;
                          }),
            1);

  // Every component entry once, in the install's order, with its arguments.
  BOOL wow64 = FALSE;
  IsWow64Process(GetCurrentProcess(), &wow64);
  std::vector<std::wstring> want = {L"NorvaleAvFlt.dll\tInstall\t0"};
  if (!wow64) want.push_back(L"qutmload.dll\tSetupInstall");
  want.push_back(L"bapi.dll\tSetupInstall");
  want.push_back(L"DrvUtility.dll\tInstallDrivers\t5");
  want.push_back(L"DrvUtility.dll\tInstallDrivers\t6");
  want.push_back(wow64 ? L"sbmon.dll\tInstallEx64" : L"sbmon.dll\tInstallEx32");
  EXPECT_EQ(ComponentCalls(), want);

  ProductInfo& info = TheProductInfo();
  info = ProductInfo();
  info.product_folder = L"C:\\Apps\\Vanta Security";
  info.machine_id = L"00112233445566778899aabbccddeeff";
  info.os_text = L"6.1-x64";
  const std::string common = "mid=00112233445566778899aabbccddeeff&ver=&lan=&os=6.1-x64&ch=";
  Config().previous_installation = false;
  test::ClearReportRequests();
  ReportResult(0);
  EXPECT_EQ(test::ReportRequests(),
            std::vector<std::string>{"GET http://report.norvale.com/safei18n/ins.htm?" + common +
                                     "&ue=1 HTTP/1.1"});

  // The installed product's locale file, vouched for by the base library.
  ASSERT_TRUE(BaseLibrary().Load(test::BinFile(L"Devavirozir.dll")));
  SetProductFolder(info.product_folder);
  ApplyReportSettings(info);
  Config().previous_installation = true;
  test::ClearReportRequests();
  ReportResult(0);
  EXPECT_EQ(test::ReportRequests(),
            std::vector<std::string>{"GET http://report.norvale.example/safei18n/up.htm?" + common +
                                     " HTTP/1.1"});
  Config().previous_installation = false;
}

// A port that accepts connections and never answers.
class SilentEndpoint {
 public:
  SilentEndpoint() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    socket_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof(address);
    bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    listen(socket_, 8);
    getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~SilentEndpoint() { closesocket(socket_); }
  int port() const { return port_; }

 private:
  SOCKET socket_;
  int port_ = 0;
};

// A failing install (a corrupt archive: 117) reports its code through the
// error link; an endpoint that never answers or is missing costs at most the
// ten seconds the report is waited for, and the code stays the exit code.
TEST(InstallerReports, FailureReportAndItsBoundedWait) {
  // The install of the test before registered the product: these runs are on
  // a machine without it, so the report carries no installed version or channel.
  SHDeleteKeyW(HKEY_LOCAL_MACHINE,
               L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\VIRiziRozo.exe");
  test::TempFolder folder(L"failing");
  const std::wstring variant = folder / L"Installer.exe";
  ASSERT_TRUE(test::MakeVariant(test::BinFile(L"Installer.exe"), variant,
                                {{501, std::string(4096, 'x')}}));
  SilentEndpoint silent;
  const struct {
    const char* name;
    int proxy_port;
    bool recorded;
  } cases[] = {
      {"endpoint answers", test::ReportServerPort(), true},
      {"endpoint never answers", silent.port(), false},
      {"nothing listens", test::ClosedPort(), false},
  };
  DWORD answered_ms = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::UseReportProxy(c.proxy_port);
    test::ClearReportRequests();
    DWORD start = GetTickCount();
    auto code = test::RunProgram(variant, L"/s:\"C:\\Failing\\\"", kRunLimitMs);
    DWORD took = GetTickCount() - start;
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 117u);
    std::vector<std::string> requests = test::ReportRequests();
    if (c.recorded) {
      answered_ms = took;
      ASSERT_EQ(requests.size(), 1u);
      EXPECT_TRUE(StartsWith(requests[0],
                             "GET http://report.norvale.com/install/ins_err.htm?id=117&mid="))
          << requests[0];
      EXPECT_TRUE(HasMachineId(requests[0]));
      EXPECT_TRUE(EndsWith(requests[0], "&" + Os() + "&ch= HTTP/1.1") ||
                  EndsWith(requests[0], "&" + Os() + "&ch= HTTP/1.0"))
          << requests[0];
    } else {
      EXPECT_TRUE(requests.empty());
      EXPECT_LE(took, answered_ms + 11000) << "at most the report's ten seconds more";
    }
  }
  test::UseReportProxy(test::ReportServerPort());
}

// The notice answered yes: the download page for the product's language and
// channel opens, and the damaged-file report goes out unless declined.
TEST(DamagedFileReport, NoticeOpensTheDownloadPageAndReports) {
  test::TempFolder product(L"product");
  WritePrivateProfileStringW(L"UI", L"language", L"ru", (product / L"config.ini").c_str());
  WritePrivateProfileStringW(L"UI", L"channel", L"AB.1234", (product / L"config.ini").c_str());
  SetProductFolder(product.path());
  ProductInfo& info = TheProductInfo();
  info.machine_id = L"0123456789abcdef0123456789abcdef";
  info.version = L"26.1.0.1";
  info.language = L"ru";
  info.os_text = L"6.1-x64";
  info.channel = L"AB.1234";
  const std::wstring browser = test::InstallStandInBrowser(L"C:\\browsers", L"download.exe");
  for (const wchar_t* scheme : {L"https", L"http"}) {
    RegKey command;
    ASSERT_EQ(command.Create(HKEY_CLASSES_ROOT, std::wstring(scheme) + L"\\shell\\open\\command",
                             KEY_SET_VALUE),
              ERROR_SUCCESS);
    command.WriteString(nullptr, L"\"" + browser + L"\" \"%1\"");
  }
  // The person at the screen answers every notice Yes.
  test::SystemBoxPerson person({}, IDYES);
  const struct {
    const char* name;
    int consent;  // -1: no value
    bool reported;
  } cases[] = {{"no consent value", -1, true}, {"consent 1", 1, true}, {"declined", 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::SetUserExperience(c.consent);
    test::ClearReportRequests();
    test::ClearBrowserStarts();
    const size_t seen_before = person.seen().size();
    ShowDamagedFileNotice(L"C:\\P\\x.dll");
    const std::vector<test::ShownSystemBox> seen = person.seen();
    ASSERT_EQ(seen.size(), seen_before + 1);
    EXPECT_EQ(seen.back().text,
              std::wstring(DamagedFileNoticeTexts(L"ru").message) + L"C:\\P\\x.dll");
    EXPECT_EQ(seen.back().buttons, (std::vector<int>{IDYES, IDNO}));
    std::vector<std::string> requests = test::ReportRequests();
    if (c.reported) {
      ASSERT_EQ(requests.size(), 1u);
      // The base in force: an earlier test of this program may have taken the locale file's.
      EXPECT_EQ(requests[0],
                "GET " + WideToUtf8(ReportBase()) + "nosign.htm?f=x.dll&re=y&"
                "mid=0123456789abcdef0123456789abcdef&ver=26.1.0.1&lan=ru&os=6.1-x64&ch=AB.1234 "
                "HTTP/1.1");
    } else {
      EXPECT_TRUE(requests.empty());
    }
    std::vector<std::wstring> starts = test::BrowserStarts(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_NE(starts[0].find(L"\"https://www.norvale.com/d/vs/ru/ab.1234/\""), std::wstring::npos)
        << WideToUtf8(starts[0]);
  }
  test::SetUserExperience(-1);
}

// An installer whose configuration names a referral page and the key its
// link is encrypted with (the endpoint's test key pair), in the English texts.
bool MakeReferringInstaller(const std::wstring& copy) {
  std::string key;
  if (!test::ReadWholeFile(L"C:\\report\\ref-public.txt", &key) || key.empty()) return false;
  std::optional<std::string> bytes = test::ReadFileResource(test::BinFile(L"Installer.exe"), 502);
  if (!bytes) return false;
  std::wstring text(bytes->size() / 2, L'\0');
  memcpy(text.data(), bytes->data(), text.size() * 2);
  const std::wstring section = L"[en]\r\n";
  const size_t at = text.find(section);
  if (at == std::wstring::npos) return false;
  text.insert(at + section.size(),
              L"ref_link=http://ref.example/r\r\nkey=" + Utf8ToWide(key) + L"\r\n");
  std::string edited(reinterpret_cast<const char*>(text.data()), text.size() * 2);
  return test::MakeVariant(test::BinFile(L"Installer.exe"), copy, {{502, edited}});
}

// Runs the installer with its window and closes the window as a person
// would before installing anything; the exit code, or nothing.
std::optional<DWORD> CloseAtTheWindow(const std::wstring& installer) {
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  std::wstring command = L"\"" + installer + L"\"";
  if (!CreateProcessW(installer.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process))
    return std::nullopt;
  UniqueHandle running(process.hProcess), thread(process.hThread);
  for (DWORD waited = 0; waited < kRunLimitMs; waited += 100) {
    if (HWND window = FindWindowW(L"VXNorvaleInstallerClass", nullptr)) {
      if (IsWindowVisible(window)) {
        PostMessageW(window, WM_CLOSE, 0, 0);
        break;
      }
    }
    if (WaitForSingleObject(running.get(), 100) == WAIT_OBJECT_0) break;
  }
  if (WaitForSingleObject(running.get(), 60000) != WAIT_OBJECT_0) {
    TerminateProcess(running.get(), 1);
    return std::nullopt;
  }
  DWORD code = 0;
  GetExitCodeProcess(running.get(), &code);
  return code;
}

// The referral page opens after an install that finished with 0, and after
// nothing else that ends with 0 or not: a refused check, a window closed
// before installing.
TEST(ReferralLink, OpensOnlyAfterAnInstallThatFinished) {
  const std::wstring installer = test::NewScratchFolder(L"referring") + L"Installer.exe";
  ASSERT_TRUE(MakeReferringInstaller(installer));
  const std::wstring browser = test::InstallStandInBrowser(L"C:\\browsers", L"referral.exe");
  for (const wchar_t* scheme : {L"https", L"http"}) {
    RegKey command;
    ASSERT_EQ(command.Create(HKEY_CLASSES_ROOT, std::wstring(scheme) + L"\\shell\\open\\command",
                             KEY_SET_VALUE),
              ERROR_SUCCESS);
    command.WriteString(nullptr, L"\"" + browser + L"\" \"%1\"");
  }
  SHDeleteKeyW(HKEY_LOCAL_MACHINE,
               L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\VIRiziRozo.exe");
  struct Case {
    const char* why;
    std::function<std::optional<DWORD>()> run;
    DWORD exit_code;
    bool opens;
  } cases[] = {
      {"a refused silent check",
       [&] { return test::RunProgram(installer, L"/s:Q:\\Nowhere", kRunLimitMs); },
       static_cast<DWORD>(kResultSilentFolderFailed), false},
      {"a window closed before installing", [&] { return CloseAtTheWindow(installer); }, 0, false},
      {"a silent install that finished",
       [&] { return test::RunProgram(installer, L"/s:C:\\Referred", kRunLimitMs); }, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    test::ClearBrowserStarts();
    auto code = c.run();
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, c.exit_code);
    const std::vector<std::wstring> starts = test::BrowserStarts(c.opens ? 1 : 0, c.opens ? 10000 : 2000);
    size_t referrals = 0;
    for (const std::wstring& start : starts)
      referrals += start.find(L"http://ref.example/r?") != std::wstring::npos;
    EXPECT_EQ(referrals, c.opens ? 1u : 0u);
  }
}

}  // namespace
}  // namespace norvale
