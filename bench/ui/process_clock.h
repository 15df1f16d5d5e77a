// The clock and the processor-time watch the window benchmarks share.
#pragma once

#include <windows.h>

namespace norvale::bench {

// Milliseconds on the performance counter.
double NowMs();

// Kernel and user time the process has used, in 100 ns units.
ULONGLONG ProcessorTime(HANDLE process);

// Waits until the process has used no processor time for `stretch_ms`, at
// most `limit_ms`; false when it ended or never settled.
bool WaitUntilIdle(HANDLE process, DWORD stretch_ms, DWORD limit_ms);

}  // namespace norvale::bench
