// Times the installer's own extraction (src/payload with the real 7z.dll) of
// one archive with a given number of decoder threads, as the install worker
// runs it: the archive read through an open handle, every file held open
// until the end. Prints "<threads> <ms> <files>"; exit code 0 when the
// extraction succeeded. The output folder is removed afterwards, untimed.
// Usage: extract.exe <7z.dll> <archive> <output folder> <threads>
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "common/unique_handle.h"
#include "payload/archive_extract.h"

namespace {

class CCountingCallback final : public norvale::IExtractCallback {
 public:
  int32_t OnExtractStart(const wchar_t*, const wchar_t*) override { return 0; }
  int32_t OnItemStart(uint32_t, uint32_t, const wchar_t*, bool, const FILETIME*) override {
    return 0;
  }
  int32_t OnItemExtracted(uint32_t, uint32_t, const wchar_t*, bool is_folder) override {
    if (!is_folder) ++files;
    return 0;
  }
  int32_t OnExtractEnd(int32_t) override { return 0; }
  unsigned files = 0;
};

void RemoveTree(const std::wstring& folder) {
  std::wstring from = folder + L'\0';  // the list ends with two NULs
  SHFILEOPSTRUCTW op = {};
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  op.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
  SHFileOperationW(&op);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 5) {
    std::fwprintf(stderr, L"usage: extract.exe <7z.dll> <archive> <output folder> <threads>\n");
    return 2;
  }
  if (!norvale::LoadCodecLibrary(argv[1])) return 3;
  const uint32_t threads = static_cast<uint32_t>(std::wcstoul(argv[4], nullptr, 10));
  norvale::UniqueFile archive(CreateFileW(argv[2], GENERIC_READ, FILE_SHARE_READ, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!archive) return 4;
  CCountingCallback callback;
  int result = 0;
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  {
    std::vector<norvale::UniqueFile> held;
    QueryPerformanceCounter(&start);
    result = norvale::ExtractArchiveFrom(archive.get(), argv[2], argv[3], &callback, &held, threads);
    QueryPerformanceCounter(&end);
  }
  std::printf("%u %.0f %u\n", static_cast<unsigned>(threads),
              (end.QuadPart - start.QuadPart) * 1000.0 / frequency.QuadPart, callback.files);
  RemoveTree(argv[3]);
  norvale::FreeCodecLibrary();
  return result == 0 ? 0 : 1;
}
