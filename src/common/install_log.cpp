// The administrator's install log. A caller only formats its line and hands
// it to a bounded queue under a short lock; one writer thread takes the file
// writes, so that a file that stalls (a network share gone away) never holds
// up the install or its window. When the queue is full the line is dropped
// and counted, and the count is written once the file takes lines again.
#include "common/install_log.h"

#include "common/critical_section.h"
#include "common/log_file.h"
#include "common/unique_handle.h"
#include "common/wstr.h"

namespace norvale {
namespace {

// A few thousand lines: far more than a run writes between two writes of a
// working disk, little enough to keep.
constexpr size_t kQueueLimitBytes = 256 * 1024;

struct Log {
  CriticalSection lock;
  UniqueFile file;
  UniqueHandle wake;    // auto-reset: lines are waiting, or the end is asked for
  UniqueHandle writer;  // the writer thread
  std::string queued;   // whole lines, oldest first
  unsigned long dropped = 0;
  bool finishing = false;
  DWORD start_tick = GetTickCount();
};

// Never destroyed: a writer still stuck in a write when the process ends
// must not find its lock and buffers gone under it.
Log& TheLog() {
  static Log* log = new Log;
  return *log;
}

DWORD WINAPI WriterThread(void*) {
  Log& log = TheLog();
  for (;;) {
    WaitForSingleObject(log.wake.get(), INFINITE);
    std::string batch;
    bool finishing = false;
    {
      ScopedLock hold(log.lock);
      if (log.dropped != 0)
        batch = FormatA("%lu %lu:%lu log %lu lines were dropped: the file did not take them in time\n",
                        GetTickCount() - log.start_tick, GetCurrentProcessId(),
                        GetCurrentThreadId(), log.dropped);
      log.dropped = 0;
      batch += log.queued;
      log.queued.clear();
      finishing = log.finishing;
    }
    // The only write to the file, outside the lock.
    DWORD written = 0;
    if (!batch.empty())
      WriteFile(log.file.get(), batch.data(), static_cast<DWORD>(batch.size()), &written, nullptr);
    if (finishing) return 0;
  }
}

// A message's text without its line break, for one line of the log.
std::wstring ErrorText(DWORD error) {
  wchar_t* buffer = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  UniqueLocal owner(buffer);
  std::wstring text = n ? std::wstring(buffer, n) : std::wstring(L"(no text)");
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
    text.pop_back();
  return text;
}

// A log the run will not write is said where an administrator of a silent
// run looks without the log: the Application event log (a deployment tool's
// inventory collects it), and the debugger's output.
void ReportUnusableLog(const std::wstring& path, const std::wstring& why) {
  const std::wstring text = L"Norvale Vanta Security installer: the install log \"" + path +
                            L"\" " + why + L"; the install goes on without it.";
  OutputDebugStringW(text.c_str());
  HANDLE source = RegisterEventSourceW(nullptr, L"Norvale Vanta Security Installer");
  if (!source) return;
  const wchar_t* strings[] = {text.c_str()};
  ReportEventW(source, EVENTLOG_WARNING_TYPE, 0, 0, nullptr, 1, 0, strings, nullptr);
  DeregisterEventSource(source);
}

}  // namespace

bool OpenInstallLog(const std::wstring& path) {
  if (path.empty()) return false;
  LogFileVerdict verdict = LogFileVerdict::kUse;
  UniqueFile file = OpenLogFile(path, &verdict);
  if (!file) {
    const DWORD error = GetLastError();
    ReportUnusableLog(path, verdict == LogFileVerdict::kUse
                                ? FormatW(L"could not be opened: error %lu (%s)", error,
                                          ErrorText(error).c_str())
                                : std::wstring(LogFileVerdictText(verdict)));
    return false;
  }
  return StartInstallLog(std::move(file));
}

bool StartInstallLog(UniqueFile file) {
  Log& log = TheLog();
  ScopedLock hold(log.lock);
  if (!file || log.file || log.finishing) return false;
  log.wake.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  if (!log.wake) return false;
  log.file = std::move(file);
  log.writer.reset(CreateThread(nullptr, 0, &WriterThread, nullptr, 0, nullptr));
  if (!log.writer) {
    log.file.reset();
    return false;
  }
  return true;
}

void FinishInstallLog(DWORD limit_ms) {
  Log& log = TheLog();
  {
    ScopedLock hold(log.lock);
    if (!log.writer || log.finishing) return;
    log.finishing = true;
  }
  SetEvent(log.wake.get());
  // A writer stuck in a write is left to the end of the process: closing the
  // file under it would hand its handle number to whatever opens next.
  if (WaitForSingleObject(log.writer.get(), limit_ms) != WAIT_OBJECT_0) return;
  ScopedLock hold(log.lock);
  log.file.reset();
}

bool InstallLogOpen() {
  Log& log = TheLog();
  ScopedLock hold(log.lock);
  return log.file.valid() && !log.finishing;
}

void LogEvent(const char* step, const std::wstring& what) {
  if (!InstallLogOpen()) return;
  std::wstring text = what;
  // One event, one line, whatever the text held.
  for (wchar_t& c : text)
    if (c == L'\r' || c == L'\n') c = L' ';
  Log& log = TheLog();
  const std::string line =
      FormatA("%lu %lu:%lu %s ", GetTickCount() - log.start_tick, GetCurrentProcessId(),
              GetCurrentThreadId(), step) +
      WideToUtf8(text) + "\n";
  {
    ScopedLock hold(log.lock);
    if (!log.file || log.finishing) return;
    if (log.queued.size() + line.size() > kQueueLimitBytes) {
      ++log.dropped;
      return;
    }
    log.queued += line;
  }
  SetEvent(log.wake.get());
}

void LogWin32Failure(const char* step, const std::wstring& what, DWORD error) {
  if (!InstallLogOpen()) return;
  LogEvent(step, FormatW(L"%s failed: error %lu (%s)", what.c_str(), error, ErrorText(error).c_str()));
}

}  // namespace norvale
