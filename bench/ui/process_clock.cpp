// The clock and the processor-time watch the window benchmarks share.
#include "process_clock.h"

namespace norvale::bench {

double NowMs() {
  // The frequency is read once, on the first call, by a static initialiser that the language makes
  // thread-safe; later calls only read the counter.
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  // Scaling before the division keeps sub-millisecond precision, e.g. a count of 30,000,000 at
  // 10,000,000 ticks per second gives 3000.0 ms.
  return now.QuadPart * 1000.0 / frequency.QuadPart;
}

ULONGLONG ProcessorTime(HANDLE process) {
  FILETIME created, ended, kernel, user;
  // A failed query answers 0, which WaitUntilIdle sees as unchanged time.
  if (!GetProcessTimes(process, &created, &ended, &kernel, &user)) return 0;
  return (static_cast<ULONGLONG>(kernel.dwHighDateTime) << 32 | kernel.dwLowDateTime) +
         (static_cast<ULONGLONG>(user.dwHighDateTime) << 32 | user.dwLowDateTime);
}

bool WaitUntilIdle(HANDLE process, DWORD stretch_ms, DWORD limit_ms) {
  ULONGLONG last = ProcessorTime(process);
  DWORD still_since = GetTickCount();
  const DWORD start = GetTickCount();
  // Unsigned subtraction keeps this limit correct when GetTickCount wraps around.
  while (GetTickCount() - start < limit_ms) {
    // The 100 ms wait is also the polling period; a signalled handle means the process ended.
    if (WaitForSingleObject(process, 100) == WAIT_OBJECT_0) return false;
    ULONGLONG now = ProcessorTime(process);
    if (now != last) {
      last = now;
      still_since = GetTickCount();
    } else if (GetTickCount() - still_since >= stretch_ms) {
      return true;
    }
  }
  return false;
}

}  // namespace norvale::bench
