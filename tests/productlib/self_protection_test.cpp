// The self-protection driver's questions on a system without the driver
// (Wine has none): the answers and error values callers decide on.
#include <gtest/gtest.h>

#include "productlib/self_protection.h"

namespace norvale {
namespace {

TEST(SelfProtection, AnswersWithoutTheDriver) {
  EXPECT_EQ(QueryProcessTrust(), 0u);
  struct Case {
    const char* what;
    DWORD pid;
    DWORD answer;
    DWORD error;
  } cases[] = {
      {"this process", GetCurrentProcessId(), 1, kSelfProtectionNoDriver},
      {"first ordinary process id", 5, 1, kSelfProtectionNoDriver},
      {"the system process", 4, 0, kSelfProtectionSystemProcess},
      {"the idle process", 0, 0, kSelfProtectionSystemProcess},
  };
  for (const auto& c : cases) {
    SetLastError(0xDEAD);
    EXPECT_EQ(QuerySelfProtection(c.pid), c.answer) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
}

}  // namespace
}  // namespace norvale
