// Processor load from the kernel's idle and system times, and the wait loop.
#include "install/components/quiet_system.h"

#include <psapi.h>

#include <cstring>

namespace norvale {
namespace {

using NtQuerySystemInformationFn = LONG(WINAPI*)(ULONG cls, void* buffer, ULONG size,
                                                 ULONG* returned);

constexpr ULONG kBasicInformation = 0, kPerformanceInformation = 2, kTimeOfDayInformation = 3;

NtQuerySystemInformationFn QueryFunction() {
  return reinterpret_cast<NtQuerySystemInformationFn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
}

// One query into a zeroed 616-byte buffer (the largest size any caller passes), then eight bytes
// copied from offset; memcpy avoids an unaligned read. A nonzero status means failure.
bool Query64(NtQuerySystemInformationFn query, ULONG cls, ULONG size, ULONG offset,
             ULONGLONG* value) {
  alignas(8) BYTE buffer[616] = {};
  if (query(cls, buffer, size, nullptr) != 0) return false;
  std::memcpy(value, buffer + offset, sizeof(*value));
  return true;
}

struct Sample {
  ULONGLONG time = 0, idle = 0;
};

bool TakeSample(NtQuerySystemInformationFn query, Sample* sample) {
  return Query64(query, kTimeOfDayInformation, 32, 8, &sample->time) &&
         Query64(query, kPerformanceInformation, 616, 0, &sample->idle);
}

// Only the first 1024 ids are counted; a failing enumeration gives 0, so two failures in a row
// read as an unchanged count.
int CountProcesses() {
  DWORD ids[1024];
  DWORD bytes = 0;
  if (!EnumProcesses(ids, sizeof(ids), &bytes)) return 0;
  return static_cast<int>(bytes / sizeof(DWORD));
}

}  // namespace

// Any other count, including 0 or 3, gets the strictest limit (20%) and the longest pause (6000
// ms).
QuietThresholds QuietThresholdsFor(int processors) {
  if (processors == 2) return {30, 4000};
  if (processors >= 4) return {40, 4000};
  return {20, 6000};
}

int BusyPercentFrom(ULONGLONG idle_delta, ULONGLONG time_delta, int processors) {
  // Example: an idle delta of 30,000,000 over a time delta of 10,000,000 on 4 processors is 75%
  // idle on average, so 25% busy; adding 0.5 rounds to the nearest percent.
  if (time_delta == 0 || processors <= 0) return -1;
  double busy = 100.0 - static_cast<double>(idle_delta) / static_cast<double>(time_delta) * 100.0 /
                            processors;
  return static_cast<int>(busy + 0.5);
}

CpuLoad GetCpuBusyPercent() {
  CpuLoad load;
  NtQuerySystemInformationFn query = QueryFunction();
  if (!query) return load;
  alignas(8) BYTE basic[44] = {};
  if (query(kBasicInformation, basic, sizeof(basic), nullptr) != 0) return load;
  load.processors = basic[40];
  Sample first, second;
  if (!TakeSample(query, &first)) return load;
  // The idle and time deltas cover this one-second pause.
  Sleep(1000);
  if (!TakeSample(query, &second)) return load;
  load.busy_percent =
      BusyPercentFrom(second.idle - first.idle, second.time - first.time, load.processors);
  return load;
}

void WaitForQuietSystem() { WaitForQuietSystem(QuietProbes()); }

void WaitForQuietSystem(const QuietProbes& probes) {
  int (*count)() = probes.count_processes ? probes.count_processes : &CountProcesses;
  const DWORD start = probes.tick();
  int steady = 0;
  // Unsigned subtraction keeps the elapsed time right across a tick-count wraparound.
  while (probes.tick() - start < kQuietWaitLimitMs) {
    CpuLoad load = probes.measure();
    // A failed measurement ends the wait after a 3-second pause.
    if (load.busy_percent < 0) {
      probes.sleep(3000);
      return;
    }
    const QuietThresholds limits = QuietThresholdsFor(load.processors);
    const bool quiet = load.busy_percent < limits.busy_percent;
    int before = count();
    probes.sleep(limits.pause_ms);
    const bool same_count = count() == before;
    // steady is never reset, so any two rounds with an unchanged process count end the wait, even
    // when they are not consecutive.
    if (same_count) ++steady;
    if (steady >= 2) return;
    if (quiet) {
      CpuLoad again = probes.measure();
      if (again.busy_percent < limits.busy_percent) return;
      if (load.processors >= 4 && same_count) return;
    }
  }
}

}  // namespace norvale
