// The stand-in product's call record, kept in a file under the common
// application data folder so that every process of a test run writes to the
// same place.
#include "standin_record.h"

#include <windows.h>
#include <shlobj.h>

#include <cwchar>

#include "common/unique_handle.h"
#include "common/wstr.h"

namespace norvale {
namespace standin {
namespace {

std::wstring LogFolder() {
  wchar_t folder[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0,
                              folder))) {
    return {};
  }
  return JoinPath(folder, L"NorvaleStandIn");
}

std::string ReadWholeFile(const std::wstring& path) {
  UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return {};
  std::string data;
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(file.get(), chunk, sizeof(chunk), &got, nullptr) && got > 0) {
    data.append(chunk, got);
  }
  return data;
}

}  // namespace

std::wstring Arg(const wchar_t* text) { return text ? std::wstring(text) : L"(null)"; }
std::wstring Arg(long long number) { return FormatW(L"%lld", number); }
std::wstring HexArg(unsigned long long number) { return FormatW(L"0x%llX", number); }

std::wstring CallLogPath() {
  std::wstring folder = LogFolder();
  return folder.empty() ? std::wstring() : JoinPath(folder, L"calls.log");
}

void RecordCall(const wchar_t* library, const wchar_t* entry,
                std::initializer_list<std::wstring> arguments) {
  // Recording must never change what the stand-in does, so its failures are
  // silent and the caller's last-error value survives.
  DWORD saved_error = GetLastError();
  std::wstring folder = LogFolder();
  if (!folder.empty()) {
    CreateDirectoryW(folder.c_str(), nullptr);
    std::wstring line = Arg(library) + L"\t" + Arg(entry);
    for (const auto& argument : arguments) line += L"\t" + argument;
    std::string bytes = WideToUtf8(line) + "\r\n";
    // Append-only access makes each line one atomic write at the end, also
    // when several processes record at once.
    UniqueFile log(CreateFileW(JoinPath(folder, L"calls.log").c_str(), FILE_APPEND_DATA,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (log) {
      DWORD written = 0;
      WriteFile(log.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    }
  }
  SetLastError(saved_error);
}

std::vector<std::wstring> ReadCalls() {
  std::vector<std::wstring> lines;
  std::wstring text = Utf8ToWide(ReadWholeFile(CallLogPath()));
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(L"\r\n", start);
    if (end == std::wstring::npos) end = text.size();
    if (end > start) lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::vector<std::wstring> ReadCallsOf(const wchar_t* library, const wchar_t* entry) {
  std::wstring head = std::wstring(library) + L"\t" + entry;
  std::vector<std::wstring> matching;
  for (auto& line : ReadCalls()) {
    if (line.compare(0, head.size(), head) == 0 &&
        (line.size() == head.size() || line[head.size()] == L'\t')) {
      matching.push_back(std::move(line));
    }
  }
  return matching;
}

void ClearCalls() {
  std::wstring path = CallLogPath();
  if (!path.empty()) DeleteFileW(path.c_str());
}

}  // namespace standin
}  // namespace norvale
