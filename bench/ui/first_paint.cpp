// Times a GUI program from its start to the first complete paint of its main
// window, as the screen shows it, and reads its peak working set.
//
// Usage: first_paint.exe CLASS X,Y,RRGGBB [X,Y,RRGGBB ...] -- program.exe [args]
//
// The program is started with CreateProcess; the clock starts just before.
// The paint counts as complete once every listed client point of the
// program's visible top-level window of class CLASS shows its colour on the
// screen (each channel within kTolerance): list a point of the background and
// one of an element painted after it. Then the program is left until it stops
// using processor time (its start-up work done), its peak working set is
// read, and it is asked to close with WM_CLOSE. Prints one line:
//   window_ms=N paint_ms=N peak_at_paint_kib=N peak_kib=N exit=N
// and exits 0 only when the paint was seen and the program ended with 0.
// The start, the window and the paint are also marked with OutputDebugString
// ("first_paint: ..."), so that a Wine trace with +timestamp,+debugstr puts
// them on the same clock as the program's own events.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/unique_handle.h"
#include "process_clock.h"

namespace {

using norvale::UniqueHandle;
using norvale::bench::NowMs;

constexpr int kTolerance = 24;
constexpr DWORD kPollMs = 5;
constexpr DWORD kPaintLimitMs = 60000;
constexpr DWORD kIdleStretchMs = 500;
constexpr DWORD kIdleLimitMs = 60000;
constexpr DWORD kExitLimitMs = 20000;

struct Probe {
  POINT client;
  COLORREF colour;
};

bool ParseProbe(const wchar_t* text, Probe* probe) {
  unsigned rgb = 0;
  int x = 0, y = 0;
  if (swscanf(text, L"%d,%d,%x", &x, &y, &rgb) != 3) return false;
  probe->client = {x, y};
  probe->colour = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
  return true;
}

struct WindowQuery {
  DWORD process_id;
  const wchar_t* class_name;
  HWND found;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM param) {
  auto* query = reinterpret_cast<WindowQuery*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != query->process_id || !IsWindowVisible(window)) return TRUE;
  wchar_t name[256] = {};
  if (!GetClassNameW(window, name, 256) || wcscmp(name, query->class_name) != 0) return TRUE;
  query->found = window;
  return FALSE;
}

HWND FindVisibleWindow(DWORD process_id, const wchar_t* class_name) {
  WindowQuery query = {process_id, class_name, nullptr};
  EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&query));
  return query.found;
}

bool Near(COLORREF a, COLORREF b) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= kTolerance &&
         std::abs(GetGValue(a) - GetGValue(b)) <= kTolerance &&
         std::abs(GetBValue(a) - GetBValue(b)) <= kTolerance;
}

// What the screen shows, not what the window could paint on request.
bool ShowsProbes(HWND window, const std::vector<Probe>& probes) {
  HDC screen = GetDC(nullptr);
  if (!screen) return false;
  bool all = true;
  for (const Probe& probe : probes) {
    POINT point = probe.client;
    if (!ClientToScreen(window, &point) ||
        !Near(GetPixel(screen, point.x, point.y), probe.colour)) {
      all = false;
      break;
    }
  }
  ReleaseDC(nullptr, screen);
  return all;
}

SIZE_T PeakWorkingSetKib(HANDLE process) {
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof(counters);
  if (!GetProcessMemoryInfo(process, &counters, sizeof(counters))) return 0;
  return counters.PeakWorkingSetSize / 1024;
}

std::wstring Quote(const wchar_t* argument) { return L"\"" + std::wstring(argument) + L"\""; }

int Usage() {
  std::fprintf(stderr, "usage: first_paint.exe CLASS X,Y,RRGGBB [...] -- program.exe [args]\n");
  return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 5) return Usage();
  const wchar_t* class_name = argv[1];
  std::vector<Probe> probes;
  int i = 2;
  for (; i < argc && wcscmp(argv[i], L"--") != 0; ++i) {
    Probe probe;
    if (!ParseProbe(argv[i], &probe)) return Usage();
    probes.push_back(probe);
  }
  if (probes.empty() || i + 1 >= argc) return Usage();
  std::wstring command = Quote(argv[i + 1]);
  for (int j = i + 2; j < argc; ++j) command += L" " + Quote(argv[j]);

  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info = {};
  OutputDebugStringA("first_paint: start");
  const double start = NowMs();
  if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &info)) {
    std::fprintf(stderr, "first_paint: cannot start the program (%lu)\n", GetLastError());
    return 1;
  }
  UniqueHandle process(info.hProcess);
  UniqueHandle thread(info.hThread);

  HWND window = nullptr;
  double window_ms = -1, paint_ms = -1;
  while (NowMs() - start < kPaintLimitMs) {
    if (WaitForSingleObject(process.get(), kPollMs) == WAIT_OBJECT_0) break;
    if (!window) {
      window = FindVisibleWindow(info.dwProcessId, class_name);
      if (window) {
        window_ms = NowMs() - start;
        OutputDebugStringA("first_paint: window");
      }
    }
    if (window && ShowsProbes(window, probes)) {
      paint_ms = NowMs() - start;
      OutputDebugStringA("first_paint: paint");
      break;
    }
  }
  if (paint_ms < 0) {
    std::fprintf(stderr, "first_paint: no complete paint seen (window %s)\n", window ? "found" : "not found");
    TerminateProcess(process.get(), 1);
    return 1;
  }
  const SIZE_T peak_at_paint = PeakWorkingSetKib(process.get());
  if (!norvale::bench::WaitUntilIdle(process.get(), kIdleStretchMs, kIdleLimitMs))
    std::fprintf(stderr, "first_paint: the program did not settle; peak read as it is\n");
  const SIZE_T peak = PeakWorkingSetKib(process.get());

  PostMessageW(window, WM_CLOSE, 0, 0);
  DWORD exit_code = STILL_ACTIVE;
  if (WaitForSingleObject(process.get(), kExitLimitMs) != WAIT_OBJECT_0) {
    std::fprintf(stderr, "first_paint: the program did not end after WM_CLOSE\n");
    TerminateProcess(process.get(), 1);
  } else {
    GetExitCodeProcess(process.get(), &exit_code);
  }
  std::printf("window_ms=%.1f paint_ms=%.1f peak_at_paint_kib=%lu peak_kib=%lu exit=%lu\n", window_ms,
              paint_ms, static_cast<unsigned long>(peak_at_paint), static_cast<unsigned long>(peak),
              exit_code);
  return exit_code == 0 ? 0 : 1;
}
