// The quiet-system wait: its thresholds, the load arithmetic, the decisions of
// its loop on scripted measurements, and a real measurement under Wine.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "install/components/quiet_system.h"

namespace norvale {
namespace {

TEST(QuietSystem, ThresholdsByProcessorCount) {
  const struct {
    int processors, percent;
    DWORD pause;
  } rows[] = {{1, 20, 6000}, {2, 30, 4000}, {3, 20, 6000}, {4, 40, 4000}, {8, 40, 4000}};
  for (const auto& r : rows) {
    QuietThresholds t = QuietThresholdsFor(r.processors);
    EXPECT_EQ(t.busy_percent, r.percent) << r.processors;
    EXPECT_EQ(t.pause_ms, r.pause) << r.processors;
  }
}

TEST(QuietSystem, BusyPercentArithmetic) {
  // 100-ns counts over one second.
  EXPECT_EQ(BusyPercentFrom(10000000, 10000000, 1), 0);
  EXPECT_EQ(BusyPercentFrom(0, 10000000, 1), 100);
  EXPECT_EQ(BusyPercentFrom(15000000, 10000000, 2), 25);  // two processors, 1.5 s idle
  EXPECT_EQ(BusyPercentFrom(9950000, 10000000, 1), 1);     // 0.5 rounds up
  EXPECT_EQ(BusyPercentFrom(5, 0, 1), -1);
  EXPECT_EQ(BusyPercentFrom(5, 10, 0), -1);
}

// A scripted machine: measurements and process counts in turn, a clock that
// the pauses move on.
struct Script {
  std::vector<CpuLoad> loads;
  std::vector<int> counts;
  size_t next_load = 0, next_count = 0;
  std::vector<DWORD> sleeps;
  DWORD clock = 0;
};
Script g_script;

CpuLoad ScriptedLoad() {
  g_script.clock += 1000;  // a measurement takes a second
  if (g_script.next_load >= g_script.loads.size()) return g_script.loads.back();
  return g_script.loads[g_script.next_load++];
}
int ScriptedCount() {
  if (g_script.next_count >= g_script.counts.size()) return ++g_script.next_count * 7;
  return g_script.counts[g_script.next_count++];
}
void WINAPI ScriptedSleep(DWORD ms) {
  g_script.sleeps.push_back(ms);
  g_script.clock += ms;
}
DWORD WINAPI ScriptedTick() { return g_script.clock; }

QuietProbes ScriptedProbes() {
  QuietProbes probes;
  probes.measure = &ScriptedLoad;
  probes.count_processes = &ScriptedCount;
  probes.sleep = &ScriptedSleep;
  probes.tick = &ScriptedTick;
  return probes;
}

TEST(QuietSystem, WaitDecisions) {
  struct Case {
    const char* name;
    std::vector<CpuLoad> loads;
    std::vector<int> counts;
    std::vector<DWORD> sleeps;  // the pauses the wait made, in order
  } cases[] = {
      {"quiet at once: one pause, then quiet again", {{10, 1}, {10, 1}}, {50, 51}, {6000}},
      {"a failed measurement ends after 3 s", {{-1, 0}}, {}, {3000}},
      {"three processors keep 20 % and 6 s", {{19, 3}, {19, 3}}, {50, 51}, {6000}},
      {"three processors at 20 % are busy", {{20, 3}, {-1, 0}}, {50, 51}, {6000, 3000}},
      {"two processors: 30 % and 4 s", {{29, 2}, {29, 2}}, {50, 51}, {4000}},
      {"busy but the process count stood still twice", {{90, 2}}, {50, 50, 50, 50}, {4000, 4000}},
      {"quiet, busy on the second look: again", {{10, 1}, {50, 1}, {10, 1}, {10, 1}},
       {50, 51, 60, 61}, {6000, 6000}},
      {"four processors and a steady count end at once", {{10, 4}, {90, 4}}, {50, 50}, {4000}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_script = Script();
    g_script.loads = c.loads;
    g_script.counts = c.counts;
    WaitForQuietSystem(ScriptedProbes());
    EXPECT_EQ(g_script.sleeps, c.sleeps);
  }
}

TEST(QuietSystem, ABusyMachineIsWaitedForTenMinutesAtMost) {
  g_script = Script();
  g_script.loads = {{95, 1}};  // always busy, and the process count always changes
  WaitForQuietSystem(ScriptedProbes());
  EXPECT_GE(g_script.clock, 600000u) << "ten minutes";
  EXPECT_LE(g_script.clock, 607000u) << "one round past the limit at most";
}

TEST(QuietSystem, MeasuresTheRunningSystem) {
  DWORD start = GetTickCount();
  CpuLoad load = GetCpuBusyPercent();
  DWORD took = GetTickCount() - start;
  EXPECT_GE(load.processors, 1);
  EXPECT_GE(load.busy_percent, 0);
  EXPECT_LE(load.busy_percent, 100);
  EXPECT_GE(took, 950u) << "two samples one second apart";
}

}  // namespace
}  // namespace norvale
