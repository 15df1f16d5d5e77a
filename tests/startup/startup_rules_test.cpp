// Start-up's deciding functions: channel in the file name, elevation, the
// DPI awareness calls, the display-name clean-up, self-protection release,
// workspace name and the product facts' text forms.
#include <gtest/gtest.h>

#include "startup/channel_name.h"
#include "startup/compat_cleanup.h"
#include "startup/dpi_awareness.h"
#include "startup/elevation.h"
#include "startup/product_facts.h"
#include "startup/startup_sequence.h"
#include "startup/workspace.h"

namespace norvale {
namespace {

// Each row pairs a file name with the channel it should give; an empty channel means the name is
// rejected, and the row's reason is printed if it fails.
TEST(StartupRules, ChannelFromFileName) {
  struct Case {
    const wchar_t* name;
    const wchar_t* channel;
    const char* why;
  } cases[] = {
      {L"setup._ab.1234.5678_.exe", L"ab.1234.5678", "the documented form"},
      {L"x._AB.0000.9999_.EXE", L"AB.0000.9999", "the extension ignores case"},
      {L"._ab.1234.5678_.exe", L"", "exactly 19 characters: no channel"},
      {L"setup.-ab.1234.5678_.exe", L"", "the marker must be \"._\" exactly"},
      {L"setup._a1.1234.5678_.exe", L"", "two letters"},
      {L"setup._ab.12x4.5678_.exe", L"", "four digits"},
      {L"setup._ab.1234-5678_.exe", L"", "dots between the groups"},
      {L"setup._ab.1234.5678_.exf", L"", "a program"},
      {L"Installer.exe", L"", "an ordinary name"},
  };
  for (const auto& c : cases) EXPECT_EQ(ChannelFromFileName(c.name), c.channel) << c.why;
}

// Only major and minor are set; every other field keeps the value OsFacts gives it by default.
OsFacts Os(DWORD major, DWORD minor) {
  OsFacts os;
  os.major = major;
  os.minor = minor;
  return os;
}

// The rows show that on major version 5 only the administrator flag counts, while on 6 and later
// the process needs no elevation only when it is both administrator and elevated.
TEST(StartupRules, ElevationDecision) {
  struct Case {
    DWORD major, minor;
    bool admin, elevated, needs;
    const char* why;
  } cases[] = {
      {5, 1, true, false, false, "XP: an administrator needs nothing more"},
      {5, 1, false, false, true, "XP: a limited user must elevate"},
      {6, 1, true, true, false, "Windows 7: elevated administrator"},
      {6, 1, true, false, true, "Windows 7: administrator with a filtered token"},
      {6, 1, false, true, true, "Windows 7: elevated but not an administrator"},
      {10, 0, false, false, true, "Windows 10: standard user"},
  };
  // The braces build the user state as {admin, elevated}, in that order.
  for (const auto& c : cases)
    EXPECT_EQ(DecideNeedsElevation(Os(c.major, c.minor), {c.admin, c.elevated}), c.needs) << c.why;
  // This very process runs as Wine's elevated administrator.
  EXPECT_FALSE(NeedsElevation());
}

// The rows show that the first argument, an already restarted process, overrides the other two;
// otherwise either of them being true gives kRunAs, and both false give kImpossible.
TEST(StartupRules, RestartDecision) {
  EXPECT_EQ(DecideRestart(true, true, true), RestartAction::kShowFailure)
      << "an already restarted process never restarts again";
  EXPECT_EQ(DecideRestart(false, true, false), RestartAction::kRunAs);
  EXPECT_EQ(DecideRestart(false, false, true), RestartAction::kRunAs);
  EXPECT_EQ(DecideRestart(false, false, false), RestartAction::kImpossible);
}

// The clean-up runs only when the major version is above 5 and the minor
// version, taken on its own, above 1.
TEST(StartupRules, DisplayNameCleanupVersionCondition) {
  // The 10.0 row pins the rule down: Windows 10's minor of 0 fails it, while the made-up 7.2
  // passes.
  struct Case {
    DWORD major, minor;
    bool cleans;
  } cases[] = {{5, 1, false}, {5, 2, false}, {6, 0, false}, {6, 1, false},
               {6, 2, true},  {6, 3, true},  {10, 0, false}, {7, 2, true}};
  // A failing row prints as major.minor.
  for (const Case& c : cases)
    EXPECT_EQ(ShouldCleanMuiCache(Os(c.major, c.minor)), c.cleans) << c.major << "." << c.minor;
}

// When the first flag is false, the second argument decides: 1 keeps the protection, 0 releases
// it.
TEST(StartupRules, SelfProtectionRelease) {
  EXPECT_TRUE(MustReleaseSelfProtection(true, 1)) << "XP always releases";
  EXPECT_FALSE(MustReleaseSelfProtection(false, 1)) << "the driver already guards this process";
  EXPECT_TRUE(MustReleaseSelfProtection(false, 0));
}

TEST(StartupRules, TextForms) {
  // Both numbers are zero-padded to eight characters, and wider values print in full.
  EXPECT_EQ(WorkspaceName(5, 7), L"00000005_00000007_base");
  EXPECT_EQ(WorkspaceName(1765500000, 123456789), L"1765500000_123456789_base");
  EXPECT_EQ(WorkspaceName(5, -7), L"00000005_-0000007_base") << "ticks past 2^31 are negative";
  // Each DWORD holds two 16-bit parts, high word first: 0x00020003 gives 2.3 and 0x00040005 gives
  // 4.5.
  EXPECT_EQ(FormatFileVersion(0x00020003, 0x00040005), L"2.3.4.5");
  EXPECT_EQ(FormatOsText(6, 1, true), L"6.1-x64");
  EXPECT_EQ(FormatOsText(5, 1, false), L"5.1-x86");
  // The edition is the text between the first "(" and the next ")". A ")" before it is ignored,
  // and an empty name or an unclosed bracket gives Professional.
  struct Case {
    const wchar_t* name;
    const wchar_t* edition;
  } editions[] = {
      {L"Norvale Vanta Security (Premium)", L"Premium"},
      {L"Norvale Vanta Security", L"Professional"},
      {L"", L"Professional"},
      {L"Norvale (Home", L"Professional"},
      {L"Norvale ) (Home) (Pro)", L"Home"},
  };
  for (const auto& c : editions) EXPECT_EQ(EditionFromProductName(c.name), c.edition) << c.name;
}

// The three flags in present decide the calls. The first allows both the V2 and the context call,
// the second allows kPerMonitor and the third allows kSystem. Major version 5 allows none.
TEST(DpiAwareness, CallsTriedNewestFirst) {
  using Call = DpiAwarenessCall;
  const struct {
    const char* why;
    OsFacts os;
    DpiAwarenessFunctions present;
    std::vector<Call> plan;
  } rows[] = {
      {"XP: nothing, even if a later service pack had the function", Os(5, 1),
       {false, false, true}, {}},
      {"Vista and 7: system aware", Os(6, 1), {false, false, true}, {Call::kSystem}},
      {"8.1: shcore's per-monitor first", Os(6, 3), {false, true, true},
       {Call::kPerMonitor, Call::kSystem}},
      {"10: V2, else (1607) the first per-monitor context, then shcore", Os(10, 0),
       {true, true, true},
       {Call::kPerMonitorV2, Call::kPerMonitorContext, Call::kPerMonitor, Call::kSystem}},
      {"nothing present: nothing tried", Os(10, 0), {false, false, false}, {}},
  };
  // Comparing the vectors checks the order as well as the members.
  for (const auto& row : rows)
    EXPECT_EQ(PlanDpiAwareness(row.os, row.present), row.plan) << row.why;
}

// Wine 8 refuses the V2 context (invalid parameter) and, as every process
// there is per-monitor aware from its start, the other per-monitor calls
// (access denied); the Vista call then takes. What this proves is the
// fall-through: a refused call never ends the declaration.
TEST(DpiAwareness, FallsThroughRefusedCallsUntilOneTakes) {
  // Starting from a value other than the expected one means the check below passes only if the
  // call wrote its result.
  DpiAwarenessCall taken = DpiAwarenessCall::kPerMonitorV2;
  int loads = 0;
  // A lambda with no captures cannot see the local count, so it reaches it through this static
  // pointer, set just before the call.
  static int* counter = nullptr;
  counter = &loads;
  // DeclareDpiAwareness loads libraries through the given loader and reports through the pointer
  // which call took.
  ASSERT_TRUE(DeclareDpiAwareness(
      [](const wchar_t* name) {
        ++*counter;
        return LoadLibraryW(name);
      },
      &taken));
  EXPECT_EQ(taken, DpiAwarenessCall::kSystem);
  EXPECT_EQ(loads, 1) << "shcore.dll loaded once, through the loader given";
}

}  // namespace
}  // namespace norvale
