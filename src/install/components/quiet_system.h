// The wait for a quiet system before a post-install run goes on: processor
// load below a threshold, or a process count that has stopped changing.
#pragma once

#include <windows.h>

namespace norvale {

// Threshold and pause for a processor count: one or three processors 20 %
// and 6000 ms, two 30 % and 4000 ms, four or more 40 % and 4000 ms.
struct QuietThresholds {
  int busy_percent;
  DWORD pause_ms;
};
QuietThresholds QuietThresholdsFor(int processors);

// One load measurement: busy percent (-1 when it failed) and processor count.
struct CpuLoad {
  int busy_percent = -1;
  int processors = 0;
};

// 100 - idle/elapsed * 100 / processors, rounded half up; -1 when the
// figures cannot give a percentage.
int BusyPercentFrom(ULONGLONG idle_delta, ULONGLONG time_delta, int processors);

// Two samples of system time and idle time one second apart.
CpuLoad GetCpuBusyPercent();

// What the wait measures and how it pauses; the system's own by default.
// A test hands in a script of measurements to walk the wait's decisions.
struct QuietProbes {
  CpuLoad (*measure)() = &GetCpuBusyPercent;
  int (*count_processes)() = nullptr;  // null: EnumProcesses
  void(WINAPI* sleep)(DWORD ms) = &Sleep;
  DWORD(WINAPI* tick)() = &GetTickCount;
};

// Longest the wait holds a start-up: a machine that never quietens down
// must not keep the post-install run waiting for ever.
constexpr DWORD kQuietWaitLimitMs = 10 * 60 * 1000;

// Blocks until the system is quiet, a measurement fails or the limit passed.
void WaitForQuietSystem();
void WaitForQuietSystem(const QuietProbes& probes);

}  // namespace norvale
