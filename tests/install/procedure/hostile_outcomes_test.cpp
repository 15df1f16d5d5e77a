// Rows of the hostile table about how a silent run ends when the product it
// meets misbehaves: a protection proxy in the payload that cannot be vouched
// for (nobody is there to answer the damaged-file notice), and an installed
// product whose self-protection tool never ends. Each is a real silent run
// of Installer.exe under Wine with its bound and exit code.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <string>
#include <vector>

#include "common/reg_key.h"
#include "common/result_codes.h"
#include "common/unique_handle.h"
#include "common/wstr.h"
#include "install/checks/release_self_protection.h"
#include "install/procedure/hostile_run.h"
#include "install/procedure/installer_variant.h"
#include "install/procedure/test_support.h"
#include "report/report_endpoint.h"
#include "support/test_paths.h"

namespace norvale {
namespace {

constexpr wchar_t kAppPaths[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\VIRiziRozo.exe";

struct WindowSearch {
  DWORD pid;
  std::vector<std::wstring> found;
};

BOOL CALLBACK NoteVisibleWindow(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<WindowSearch*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != search->pid || !IsWindowVisible(window)) return TRUE;
  wchar_t cls[128] = {}, title[256] = {};
  GetClassNameW(window, cls, 128);
  GetWindowTextW(window, title, 256);
  search->found.push_back(std::wstring(cls) + L" " + title);
  return TRUE;
}

// Visible top-level windows of process `pid`, as "<class> <title>".
std::vector<std::wstring> VisibleWindowsOf(DWORD pid) {
  WindowSearch search{pid, {}};
  EnumWindows(&NoteVisibleWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// A silent install from an installer whose payload carries an unsigned
// SomProxy.dll (the planted library, which leaves a mark when it runs). The
// finish step cannot vouch for it: nobody may be at the screen, so no notice
// shows, the "n" report goes out as when the notice is declined, the
// library never runs and the install still ends with 0.
TEST(HostileOutcomes, UntrustedProxyInThePayloadShowsNothingAndReportsDeclined) {
  const std::wstring variant = test::NewScratchFolder(L"untrusted_proxy") + L"Installer.exe";
  std::string archive;
  ASSERT_TRUE(test::ReadWholeFile(test::BinFile(L"untrusted_proxy.7z"), &archive));
  ASSERT_TRUE(test::MakeVariant(test::BinFile(L"Installer.exe"), variant, {{501, archive}}));
  const std::wstring log = test::NewScratchFolder(L"proxy_log");
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, kAppPaths);
  test::SetUserExperience(-1);
  test::UseReportProxy(test::ReportServerPort());
  test::ClearReportRequests();

  test::RunOptions options;
  options.limit_ms = test::kRowBoundMs;
  options.environment = {{L"NORVALE_PLANT_LOG", log}};
  std::vector<std::wstring> seen;
  options.end_when = [&seen](DWORD pid) {
    for (const std::wstring& window : VisibleWindowsOf(pid)) seen.push_back(window);
    return false;
  };
  test::Outcome run = test::TimedRun(variant, L"/s:C:\\ProxyApps\\", options);
  test::UseReportProxy(0);

  EXPECT_EQ(run.code, std::optional<DWORD>(kResultOk)) << run.elapsed_ms << " ms";
  EXPECT_EQ(test::TrayBoundBroken(run), "");
  EXPECT_TRUE(seen.empty()) << "a window showed: " << WideToUtf8(seen.front());
  EXPECT_TRUE(test::FileExists(L"C:\\ProxyApps\\Vanta Security\\safemon\\SomProxy.dll"))
      << "the install went on";
  EXPECT_FALSE(test::FileExists(log + L"SomProxy.dll.loaded")) << "the unvouched proxy ran";
  std::vector<std::string> declined;
  for (const std::string& line : test::ReportRequests(1000))
    if (line.find("nosign.htm?f=SomProxy.dll&re=n&") != std::string::npos) declined.push_back(line);
  EXPECT_EQ(declined.size(), 1u) << "the declined damaged-file report, once";
}

// Whether a process of this file name is still running 5 s from now (an
// ended process may linger in the list for a moment).
bool StillRunning(const wchar_t* name) {
  UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof(entry);
  if (!snapshot) return false;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    if (!EqualsNoCase(entry.szExeFile, name)) continue;
    UniqueHandle process(OpenProcess(SYNCHRONIZE, FALSE, entry.th32ProcessID));
    if (process && WaitForSingleObject(process.get(), 5000) == WAIT_TIMEOUT) return true;
  }
  return false;
}

// An update on Windows XP (where the tool is always asked) of a product whose
// self-protection tool never ends: the run gives up at the tool's bound with
// 114, ends the tool, and leaves the installed product as it was.
TEST(HostileOutcomes, SelfProtectionToolThatNeverEndsEndsTheUpdateWith114) {
  const std::wstring installed = L"C:\\HangApps";
  const std::wstring tool = installed + L"\\safemon\\NorvaleSPTool.exe";
  SHCreateDirectoryExW(nullptr, (installed + L"\\safemon").c_str(), nullptr);
  ASSERT_TRUE(CopyFileW(test::BinFile(L"NorvaleSPTool.exe").c_str(), tool.c_str(), FALSE));
  // The installed version equals the installer's: the update is allowed.
  ASSERT_TRUE(CopyFileW(test::BinFile(L"Installer.exe").c_str(),
                        (installed + L"\\VXVer.dll").c_str(), FALSE));
  test::Victim product_file(installed);
  ASSERT_TRUE(test::RecordInstalledProduct(installed));
  RegKey answer;
  ASSERT_EQ(answer.Create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\NorvaleStandIn\\NorvaleSPTool",
                          KEY_ALL_ACCESS, RegView::k32),
            ERROR_SUCCESS);
  answer.WriteDword(L"Hang", 1);
  RegKey version;
  ASSERT_EQ(version.Create(HKEY_CURRENT_USER, L"Software\\Wine\\AppDefaults\\Installer.exe",
                           KEY_ALL_ACCESS),
            ERROR_SUCCESS);
  version.WriteString(L"Version", L"winxp");

  test::RunOptions options;
  options.limit_ms = kSelfProtectionToolLimitMs + 30000;
  test::Outcome run = test::TimedRun(test::BinFile(L"Installer.exe"), L"/s", options);
  const bool tool_left = StillRunning(L"NorvaleSPTool.exe");

  answer.WriteDword(L"Hang", 0);
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Wine\\AppDefaults\\Installer.exe");
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, kAppPaths);
  EXPECT_EQ(run.code, std::optional<DWORD>(kResultSelfProtection)) << run.elapsed_ms << " ms";
  EXPECT_GE(run.elapsed_ms, kSelfProtectionToolLimitMs) << "the tool had its whole minute";
  EXPECT_FALSE(tool_left) << "the hanging tool was ended with the update";
  EXPECT_TRUE(product_file.Intact()) << "the installed product was not touched";
  EXPECT_FALSE(test::FileExists(installed + L"\\VIRiziRozo.exe")) << "nothing was copied";
}

}  // namespace
}  // namespace norvale
