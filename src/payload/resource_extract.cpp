// Writing containers and the installer's own resources to files. The
// resource bytes are written straight from the mapped module, never copied.
#include <windows.h>

#include "common/unique_handle.h"
#include "payload/container.h"

namespace norvale {
namespace {

enum class WriteOutcome { kWritten, kCreateFailed, kWriteFailed };

// Creates (or truncates) `path` and writes the whole block in one call. A
// file that was created but not filled is removed, so a failure leaves none.
WriteOutcome WriteBlockToNewFile(const wchar_t* path, const void* data, size_t size,
                                 DWORD access, DWORD share) {
  UniqueFile file(CreateFileW(path, access, share, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return WriteOutcome::kCreateFailed;
  DWORD written = 0;
  const BOOL ok = WriteFile(file.get(), data, static_cast<DWORD>(size), &written, nullptr);
  if (ok && written == size) return WriteOutcome::kWritten;
  file.reset();
  DeleteFileW(path);
  return WriteOutcome::kWriteFailed;
}

}  // namespace

int DecodeContainerToFile(const void* data, size_t size, const wchar_t* path) {
  std::unique_ptr<uint8_t[]> decoded;
  size_t decoded_size = 0;
  const int code = DecodeContainer(data, size, &decoded, &decoded_size);
  if (code != kContainerWritten) return code;
  switch (WriteBlockToNewFile(path, decoded.get(), decoded_size, GENERIC_WRITE, 0)) {
    case WriteOutcome::kWritten:
      return kContainerWritten;
    case WriteOutcome::kCreateFailed:
      return kContainerCreateFailed;
    case WriteOutcome::kWriteFailed:
      break;
  }
  return kContainerWriteFailed;
}

bool ExtractResourceFromModule(HMODULE module, const wchar_t* type, int id, const wchar_t* path) {
  HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(id), type);
  if (info == nullptr) return false;
  HGLOBAL loaded = LoadResource(module, info);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (data == nullptr) return false;
  const size_t size = SizeofResource(module, info);

  // A failed delete is fine here: creating the file below then reports it.
  DeleteFileW(path);

  // A block that carries the magic is meant to be decoded; writing its
  // compressed bytes under the target's name would hand callers a file that
  // only looks like the one they asked for.
  if (StartsWithContainerMagic(data, size)) return DecodeContainerToFile(data, size, path) == 0;
  return WriteBlockToNewFile(path, data, size, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ) ==
         WriteOutcome::kWritten;
}

bool ExtractResource(const wchar_t* type, int id, const wchar_t* path) {
  return ExtractResourceFromModule(GetModuleHandleW(nullptr), type, id, path);
}

}  // namespace norvale
