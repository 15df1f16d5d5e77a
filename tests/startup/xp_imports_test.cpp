// The program's own GetTickCount64 for Windows XP: the wrap rule, and the
// answer where kernel32 has the function.
#include <gtest/gtest.h>
#include <windows.h>

#include "startup/xp_imports.h"

namespace norvale {
namespace {

TEST(XpImports, TickCountWrapsIntoTheHighPart) {
  const struct {
    unsigned long long previous;
    DWORD now;
    unsigned long long expected;
  } rows[] = {
      {0, 5, 5},                                    // first read
      {1000, 2000, 2000},                           // ordinary progress
      {0xFFFFFFF0ull, 0x10, 0x100000010ull},        // the 32-bit count wrapped
      {0x2FFFFFFF0ull, 0x10, 0x300000010ull},       // ...again, keeping earlier wraps
      {0x100000010ull, 0x10, 0x100000010ull},       // the same count again
  };
  for (const auto& row : rows)
    EXPECT_EQ(ExtendTickCount(row.previous, row.now), row.expected) << std::hex << row.previous;
}

TEST(XpImports, FollowsKernel32WhereItHasTheFunction) {
  ULONGLONG ours = TickCount64();
  ULONGLONG system = GetTickCount64();
  EXPECT_LE(ours, system);
  EXPECT_LT(system - ours, 1000u);
}

}  // namespace
}  // namespace norvale
