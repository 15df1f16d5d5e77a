// The install log an administrator asks for with /log:"<file>": real silent
// runs of Installer.exe (a fresh install, an update, a refused check and a
// rolled-back failure) each leave a UTF-8 log, in a folder with blanks and
// non-ASCII letters, whose lines name the run's steps in order and never hold
// what the reports hide.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/reg_key.h"
#include "common/result_codes.h"
#include "common/wstr.h"
#include "install/procedure/test_support.h"
#include "support/run_program.h"
#include "support/test_paths.h"

namespace norvale {
namespace {

constexpr DWORD kRunLimitMs = 240000;
const std::wstring kLogFolder = L"C:\\Install logs \u0436\u0443\u0440\u043D\u0430\u043B";

struct LogLine {
  unsigned long ms = 0;
  std::string step;
  std::string text;
};

std::vector<LogLine> ReadLog(const std::wstring& path) {
  std::string bytes;
  std::vector<LogLine> lines;
  if (!test::ReadWholeFile(path, &bytes)) return lines;
  std::istringstream in(bytes);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    LogLine entry;
    std::string thread;
    fields >> entry.ms >> thread >> entry.step;
    std::getline(fields, entry.text);
    lines.push_back(entry);
  }
  return lines;
}

// The steps in the order they first appear.
std::vector<std::string> StepOrder(const std::vector<LogLine>& lines) {
  std::vector<std::string> steps;
  for (const LogLine& line : lines)
    if (std::find(steps.begin(), steps.end(), line.step) == steps.end()) steps.push_back(line.step);
  return steps;
}

bool Mentions(const std::vector<LogLine>& lines, const std::string& step, const std::string& text) {
  for (const LogLine& line : lines)
    if (line.step == step && line.text.find(text) != std::string::npos) return true;
  return false;
}

TEST(InstallerLogTest, EachRunLeavesItsStepsInOrder) {
  CreateDirectoryW(kLogFolder.c_str(), nullptr);
  SHDeleteKeyW(HKEY_LOCAL_MACHINE,
               L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\VIRiziRozo.exe");
  const std::vector<std::string> installed = {
      "start",      "startup",  "config",     "checks",   "payload", "install", "seeds",
      "script",     "copy",     "registration", "components", "manifest", "services",
      "report",     "exit"};
  struct Case {
    const char* why;
    const wchar_t* log;
    std::wstring arguments;
    void (*before)();
    DWORD exit_code;
    std::vector<std::string> steps;
    const char* telling_step;  // a line of this step...
    const char* telling_text;  // ...that says what decided the run
  } cases[] = {
      {"a refused check (nothing installed yet: /s: counts)", L"refused.log",
       L"/s:Q:\\Nowhere", [] {}, kResultSilentFolderFailed,
       {"start", "startup", "config", "checks", "report", "exit"}, "checks",
       "install folder writable: Q:\\Nowhere\\Vanta Security: refused (code 109)"},
      {"a fresh install", L"fresh.log", L"/s:C:\\Logged", [] {}, kResultOk, installed, "config",
       "fresh install into C:\\Logged\\Vanta Security"},
      {"an update over it", L"update.log", L"/s", [] {}, kResultOk, installed, "config",
       "update of the installed product"},
      {"a rolled-back update", L"rollback.log", L"/s",
       [] {
         const std::wstring blocked = L"C:\\Logged\\Vanta Security\\Uninstall.exe";
         DeleteFileW(blocked.c_str());
         CreateDirectoryW(blocked.c_str(), nullptr);
       },
       kResultFileMissing,
       {"start", "startup", "config", "checks", "payload", "install", "seeds", "script", "copy",
        "result", "rollback", "report", "exit"},
       "rollback", "the copy was undone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    c.before();
    const std::wstring log = kLogFolder + L"\\" + c.log;
    auto code = test::RunProgram(test::BinFile(L"Installer.exe"),
                                 c.arguments + L" /log:\"" + log + L"\"", kRunLimitMs);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, c.exit_code);
    const std::vector<LogLine> lines = ReadLog(log);
    ASSERT_FALSE(lines.empty());
    // Every step named, in the run's order; only steps that log nothing
    // between them may be missing from an expectation.
    const std::vector<std::string> order = StepOrder(lines);
    size_t at = 0;
    for (const std::string& step : c.steps) {
      auto found = std::find(order.begin() + at, order.end(), step);
      EXPECT_NE(found, order.end()) << step << " missing or out of order";
      if (found != order.end()) at = found - order.begin() + 1;
    }
    EXPECT_TRUE(Mentions(lines, c.telling_step, c.telling_text)) << c.telling_text;
    EXPECT_TRUE(Mentions(lines, "exit", FormatA("exit code %lu", c.exit_code)));
    for (size_t i = 1; i < lines.size(); ++i) EXPECT_GE(lines[i].ms + 50, lines[i - 1].ms);
  }

  // What the reports hide never reaches the log: the machine identifier and
  // the report addresses.
  RegKey key;
  ASSERT_EQ(key.Open(HKEY_LOCAL_MACHINE, L"Software\\NorvaleSafe\\Liveup", KEY_READ), ERROR_SUCCESS);
  const std::optional<std::wstring> mid = key.ReadString(L"mid");
  ASSERT_TRUE(mid.has_value() && !mid->empty());
  for (const Case& c : cases) {
    std::string bytes;
    ASSERT_TRUE(test::ReadWholeFile(kLogFolder + L"\\" + c.log, &bytes));
    EXPECT_EQ(bytes.find(WideToUtf8(*mid)), std::string::npos) << c.why;
    EXPECT_EQ(bytes.find("http"), std::string::npos) << c.why;
  }
}

}  // namespace
}  // namespace norvale
