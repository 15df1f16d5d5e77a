// Telling Windows that the installer draws at the monitor's own resolution,
// so that it is not stretched (and blurred) as a bitmap on a 125-200 % screen.
#pragma once

#include <windows.h>

#include <vector>

#include "common/os_facts.h"

namespace norvale {

// The ways of declaring it, newest first.
enum class DpiAwarenessCall {
  kPerMonitorV2,       // SetProcessDpiAwarenessContext (Windows 10 1703 and later)
  kPerMonitorContext,  // the same call with the first per-monitor context (10 1607)
  kPerMonitor,         // shcore's SetProcessDpiAwareness (Windows 8.1 and later)
  kSystem,         // SetProcessDPIAware (Vista and 7)
};

// Which functions the running system has.
struct DpiAwarenessFunctions {
  bool context = false;
  bool shcore = false;
  bool system = false;
};

// The calls to try, in order, until one succeeds: each one the system has, the
// newest first; none before Vista, which draws every program at its own DPI.
std::vector<DpiAwarenessCall> PlanDpiAwareness(const OsFacts& os,
                                               const DpiAwarenessFunctions& present);

using LibraryLoader = HMODULE (*)(const wchar_t* name);

// Declares the awareness with the first planned call that succeeds, loading
// shcore.dll through `load` only when it is needed; returns the call that
// took, or false when none did (XP, or the process was already declared).
bool DeclareDpiAwareness(LibraryLoader load, DpiAwarenessCall* taken);

}  // namespace norvale
