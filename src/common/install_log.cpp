// The administrator's install log: lines appended under a lock, each written
// to the file at once.
#include "common/install_log.h"

#include "common/critical_section.h"
#include "common/unique_handle.h"
#include "common/wstr.h"

namespace norvale {
namespace {

struct Log {
  CriticalSection lock;
  UniqueFile file;
  DWORD start_tick = GetTickCount();
};

Log& TheLog() {
  static Log log;
  return log;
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

}  // namespace

bool OpenInstallLog(const std::wstring& path) {
  if (path.empty()) return false;
  Log& log = TheLog();
  ScopedLock hold(log.lock);
  // Appending, shared: the installer's elevated restart writes to the same file.
  log.file.reset(CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  return log.file.valid();
}

void CloseInstallLog() {
  Log& log = TheLog();
  ScopedLock hold(log.lock);
  log.file.reset();
}

bool InstallLogOpen() {
  Log& log = TheLog();
  ScopedLock hold(log.lock);
  return log.file.valid();
}

void LogEvent(const char* step, const std::wstring& what) {
  Log& log = TheLog();
  ScopedLock hold(log.lock);
  if (!log.file) return;
  std::wstring text = what;
  // One event, one line, whatever the text held.
  for (wchar_t& c : text)
    if (c == L'\r' || c == L'\n') c = L' ';
  const std::string line =
      FormatA("%lu %lu:%lu %s ", GetTickCount() - log.start_tick, GetCurrentProcessId(),
              GetCurrentThreadId(), step) +
      WideToUtf8(text) + "\n";
  DWORD written = 0;
  WriteFile(log.file.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

void LogWin32Failure(const char* step, const std::wstring& what, DWORD error) {
  if (!InstallLogOpen()) return;
  LogEvent(step, FormatW(L"%s failed: error %lu (%s)", what.c_str(), error, ErrorText(error).c_str()));
}

}  // namespace norvale
