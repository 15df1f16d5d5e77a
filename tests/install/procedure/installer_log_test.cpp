// The install log an administrator asks for with /log:"<file>": real silent
// runs of Installer.exe (a fresh install, an update, a refused check and a
// rolled-back failure) each leave a UTF-8 log, in a folder with blanks and
// non-ASCII letters, whose lines name the run's steps in order and never hold
// what the reports hide.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/reg_key.h"
#include "common/result_codes.h"
#include "common/wstr.h"
#include "common/unique_handle.h"
#include "install/procedure/test_support.h"
#include "startup/test_files.h"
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

// The system folder as the 64-bit side sees it, where the setup's link points
// (a 32-bit program's own "system32" is redirected elsewhere).
std::wstring NativeSystemFile(const wchar_t* name) {
  wchar_t windows[MAX_PATH] = {};
  GetWindowsDirectoryW(windows, MAX_PATH);
  BOOL wow64 = FALSE;
  IsWow64Process(GetCurrentProcess(), &wow64);
  return std::wstring(windows) + (wow64 ? L"\\Sysnative\\" : L"\\System32\\") + name;
}

// A named pipe's server that accepts one client after another and counts the
// bytes they send.
class PipeListener {
 public:
  explicit PipeListener(std::wstring name) : name_(std::move(name)) {
    pipe_.reset(CreateNamedPipeW(name_.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                                 4096, 4096, 0, nullptr));
    if (pipe_) reader_ = std::thread([this] { Serve(); });
  }
  ~PipeListener() {
    if (!reader_.joinable()) return;
    stop_ = true;
    // A client of our own releases the wait for the next one.
    UniqueFile wake(CreateFileW(name_.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    wake.reset();
    reader_.join();
  }
  bool listening() const { return pipe_.valid(); }
  const std::wstring& name() const { return name_; }
  unsigned long Received() const { return received_; }

 private:
  void Serve() {
    while (!stop_) {
      if (!ConnectNamedPipe(pipe_.get(), nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) break;
      char buffer[4096];
      DWORD read = 0;
      while (ReadFile(pipe_.get(), buffer, sizeof(buffer), &read, nullptr) && read != 0)
        received_ += read;
      DisconnectNamedPipe(pipe_.get());
    }
  }

  std::wstring name_;
  UniqueFile pipe_;
  std::atomic<unsigned long> received_{0};
  std::atomic<bool> stop_{false};
  std::thread reader_;
};

// Log paths a standard user could have prepared in a shared folder (the
// links come from log-links-setup.sh) and a named pipe: each run installs
// as if no log had been asked for, and the file behind the name is never
// created, appended or fed.
TEST(InstallerLogTest, RefusedLogsLeaveTheInstallAlone) {
  // The rolled-back run above leaves a folder in the uninstaller's place.
  RemoveDirectoryW(L"C:\\Logged\\Vanta Security\\Uninstall.exe");
  ASSERT_TRUE(test::FileExists(L"C:\\Victim\\victim.txt")) << "the link fixture was made";
  ASSERT_TRUE(test::WriteWholeFile(L"C:\\Victim\\hard.txt", "victim\n"));
  ASSERT_TRUE(CreateHardLinkW(L"C:\\Shared logs\\hard.log", L"C:\\Victim\\hard.txt", nullptr));
  // A pipe server of the test that takes in whatever a client sends: under
  // Wine a write to a full pipe does not wait, so what shows a log written
  // to a pipe is what arrives.
  PipeListener pipe(L"\\\\.\\pipe\\norvale_log_pipe");
  ASSERT_TRUE(pipe.listening());
  auto unchanged = [](const wchar_t* path) {
    std::string bytes;
    return test::ReadWholeFile(path, &bytes) && bytes == "victim\n";
  };
  struct Case {
    const char* why;
    std::wstring log;
    std::function<bool()> victim_untouched;
  } cases[] = {
      {"a link into the system folder where nothing is yet", L"C:\\Shared logs\\into system.log",
       [] { return !test::FileExists(NativeSystemFile(L"norvale_victim.log")); }},
      {"a link onto someone else's file", L"C:\\Shared logs\\onto file.log",
       [&] { return unchanged(L"C:\\Victim\\victim.txt"); }},
      {"a new name in a linked folder", L"C:\\Shared logs\\linked folder\\new.log",
       [] { return !test::FileExists(L"C:\\Victim\\new.log"); }},
      {"a second name of someone else's file", L"C:\\Shared logs\\hard.log",
       [&] { return unchanged(L"C:\\Victim\\hard.txt"); }},
      {"a named pipe", pipe.name(), [&] { return pipe.Received() == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const DWORD started = GetTickCount();
    auto code = test::RunProgram(test::BinFile(L"Installer.exe"), L"/s /log:\"" + c.log + L"\"",
                                 kRunLimitMs);
    ASSERT_TRUE(code.has_value()) << "the run did not end within its bound";
    EXPECT_EQ(*code, static_cast<DWORD>(kResultOk));
    EXPECT_TRUE(c.victim_untouched());
    std::printf("%s: %lu ms\n", c.why, GetTickCount() - started);
  }
}

// A run that finds no workspace ends at its first step, and still says so.
TEST(InstallerLogTest, RunWithoutWorkspaceWritesItsExitLine) {
  CreateDirectoryW(kLogFolder.c_str(), nullptr);
  const std::wstring blocker = test::TempPath() + L"temp_is_a_file";
  ASSERT_TRUE(test::WriteWholeFile(blocker, "x"));
  test::CommonAppDataRedirect common_app_data;
  ASSERT_EQ(common_app_data.Point(blocker + L"\\data"), ERROR_SUCCESS);
  const std::wstring log = kLogFolder + L"\\no workspace.log";
  test::RunOptions options;
  options.limit_ms = kRunLimitMs;
  options.environment = {{L"TEMP", blocker + L"\\tmp"}, {L"TMP", blocker + L"\\tmp"}};
  auto code = test::RunProgram(test::BinFile(L"Installer.exe"), L"/s /log:\"" + log + L"\"", options);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, static_cast<DWORD>(kResultNoWorkspace));
  const std::vector<LogLine> lines = ReadLog(log);
  EXPECT_TRUE(Mentions(lines, "startup", "no workspace could be made"));
  EXPECT_TRUE(Mentions(lines, "exit", FormatA("exit code %lu", static_cast<unsigned long>(kResultNoWorkspace))));
  test::ClearPendingRenames();
}

}  // namespace
}  // namespace norvale
