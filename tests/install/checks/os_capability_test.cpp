// The version gates on the facts of Windows 2000 to 10, 32- and 64-bit.
#include <gtest/gtest.h>

#include "install/checks/os_capability.h"

namespace norvale {
namespace {

struct System {
  const char* name;
  DWORD major, minor;   // GetVersionExW and GetVersion agree here
  DWORD kernel32_major, kernel32_minor;
  WORD arch;
  bool supported;
  bool driver_capable;
};

OsFacts FactsOf(const System& s) {
  OsFacts facts;
  facts.major = s.major;
  facts.minor = s.minor;
  facts.get_version = MAKELONG(MAKEWORD(s.major, s.minor), 0);
  facts.kernel32_ms = MAKELONG(s.kernel32_minor, s.kernel32_major);
  facts.native_arch = s.arch;
  facts.wow64 = s.arch != PROCESSOR_ARCHITECTURE_INTEL;
  return facts;
}

TEST(OsCapability, WindowsVersionsTable) {
  const WORD x86 = PROCESSOR_ARCHITECTURE_INTEL, x64 = PROCESSOR_ARCHITECTURE_AMD64,
             ia64 = PROCESSOR_ARCHITECTURE_IA64;
  const System systems[] = {
      {"Windows 2000", 5, 0, 5, 0, x86, false, true},
      {"XP", 5, 1, 5, 1, x86, true, true},
      {"Server 2003 / XP x64 (5.2)", 5, 2, 5, 2, x86, false, false},
      {"XP x64 edition", 5, 2, 5, 2, x64, false, false},
      {"Vista x86", 6, 0, 6, 0, x86, true, true},
      {"Vista x64: drivers only from 6.1", 6, 0, 6, 0, x64, true, false},
      {"7 x86", 6, 1, 6, 1, x86, true, true},
      {"7 x64", 6, 1, 6, 1, x64, true, true},
      {"7 on Itanium", 6, 1, 6, 1, ia64, true, true},
      {"10 x64 (kernel32 10.0)", 10, 0, 10, 0, x64, true, true},
  };
  for (const auto& s : systems) {
    OsFacts facts = FactsOf(s);
    EXPECT_EQ(IsSupportedWindows(facts), s.supported) << s.name;
    EXPECT_EQ(IsDriverCapableOs(facts), s.driver_capable) << s.name;
    EXPECT_EQ(IsWindows64(facts), s.arch != x86) << s.name;
  }
}

TEST(OsCapability, EachVersionSourceDecidesItsPart) {
  // GetVersion says 2000 while GetVersionExW says XP: refused (GetVersion decides 5.0).
  OsFacts facts;
  facts.get_version = MAKELONG(MAKEWORD(5, 0), 0);
  facts.major = 5;
  facts.minor = 1;
  EXPECT_FALSE(IsSupportedWindows(facts));
  // GetVersion says XP while GetVersionExW says 5.2: refused (GetVersionExW decides 5.2).
  facts.get_version = MAKELONG(MAKEWORD(5, 1), 0);
  facts.minor = 2;
  EXPECT_FALSE(IsSupportedWindows(facts));
  // An unreadable kernel32 version is never driver-capable.
  facts.minor = 1;
  facts.kernel32_ms = 0;
  EXPECT_FALSE(IsDriverCapableOs(facts));
}

TEST(OsCapability, RunningSystemUnderWine) {
  // Wine's default prefix is Windows 7; a 32-bit prefix answers x86.
  const OsFacts& facts = CurrentOsFacts();
  EXPECT_TRUE(IsSupportedWindows(facts));
  EXPECT_EQ(IsWindows64(facts), facts.wow64);
}

}  // namespace
}  // namespace norvale
