// The install log never holds up the run: a file whose writes stall (here a
// named pipe nobody reads, whose writes wait under Wine as a dead network
// share's do under Windows) costs a caller no more than queueing its line.
#include <gtest/gtest.h>
#include <windows.h>

#include "common/install_log.h"
#include "common/unique_handle.h"

namespace norvale {
namespace {

DWORD WINAPI LogManyLines(void*) {
  for (int i = 0; i < 20000; ++i)
    LogEvent("copy", L"C:\\Program Files (x86)\\Norvale\\Vanta Security\\a file copied");
  return 0;
}

TEST(InstallLog, AStalledFileNeverHoldsUpTheRun) {
  const wchar_t kPipe[] = L"\\\\.\\pipe\\norvale_install_log_stall";
  UniqueFile server(CreateNamedPipeW(kPipe, PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 1,
                                     1, 0, nullptr));
  ASSERT_TRUE(server);
  UniqueFile client(CreateFileW(kPipe, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(client);
  ASSERT_TRUE(StartInstallLog(std::move(client)));

  // Far more than the queue holds: the lines beyond it are dropped.
  UniqueHandle logger(CreateThread(nullptr, 0, &LogManyLines, nullptr, 0, nullptr));
  ASSERT_TRUE(logger);
  EXPECT_EQ(WaitForSingleObject(logger.get(), 10000), WAIT_OBJECT_0) << "a log call waited for the file";

  const DWORD started = GetTickCount();
  FinishInstallLog(300);
  EXPECT_LT(GetTickCount() - started, 2000u) << "the end waited for the file beyond its bound";
  EXPECT_FALSE(InstallLogOpen());
  LogEvent("exit", L"after the end: dropped, not waited for");
  // The server's end releases the stuck write; the writer then ends.
  server.reset();
}

}  // namespace
}  // namespace norvale
