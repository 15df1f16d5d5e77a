// Compares two files chunk by chunk with two buffers allocated once per call.
#include "install/files/file_compare.h"

#include <windows.h>

#include <cstring>
#include <memory>
#include <new>

#include "common/unique_handle.h"

namespace norvale {
namespace {

UniqueFile OpenForReading(const std::wstring& path) {
  // Full sharing: the other side is often a file the product still has open.
  return UniqueFile(CreateFileW(path.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

bool ReadChunk(HANDLE file, char* buffer, DWORD wanted, DWORD& got) {
  // Zeroed first so that a failed read never leaves a stale count behind.
  got = 0;
  return ReadFile(file, buffer, wanted, &got, nullptr) != FALSE;
}

}  // namespace

bool FilesEqual(const std::wstring& a, const std::wstring& b) {
  UniqueFile file_a = OpenForReading(a);
  UniqueFile file_b = OpenForReading(b);
  // Either file failing to open gives false; both handles close when this returns.
  return file_a && file_b && HandlesEqual(file_a.get(), file_b.get());
}

bool HandlesEqual(HANDLE file_a, HANDLE file_b) {
  LARGE_INTEGER size_a = {}, size_b = {}, start = {};
  if (!GetFileSizeEx(file_a, &size_a) || !GetFileSizeEx(file_b, &size_b)) return false;
  // Two empty files also give false, so an empty file never stands for new content.
  if (size_a.QuadPart == 0 || size_b.QuadPart == 0 || size_a.QuadPart != size_b.QuadPart) return false;

  // nothrow: a failed allocation of a chunk buffer gives false rather than an exception.
  std::unique_ptr<char[]> buffer_a(new (std::nothrow) char[kCompareChunkBytes]);
  std::unique_ptr<char[]> buffer_b(new (std::nothrow) char[kCompareChunkBytes]);
  if (!buffer_a || !buffer_b) return false;
  // Rewound because a caller's handle may already have been read or written.
  if (!SetFilePointerEx(file_a, start, nullptr, FILE_BEGIN) ||
      !SetFilePointerEx(file_b, start, nullptr, FILE_BEGIN))
    return false;

  long long total = 0;
  for (;;) {
    DWORD got_a = 0, got_b = 0;
    if (!ReadChunk(file_a, buffer_a.get(), kCompareChunkBytes, got_a) ||
        !ReadChunk(file_b, buffer_b.get(), kCompareChunkBytes, got_b))
      return false;
    // Different counts for one chunk mean the lengths differ as read, whatever the sizes said.
    if (got_a != got_b) return false;
    // A read of zero bytes is the end of both files.
    if (got_a == 0) break;
    if (std::memcmp(buffer_a.get(), buffer_b.get(), got_a) != 0) return false;
    total += got_a;
  }
  // The bytes read must add up to the size taken at the start: a 3 MiB file reads 1048576 three
  // times, then 0, so total is 3145728.
  return total == size_a.QuadPart;
}

}  // namespace norvale
