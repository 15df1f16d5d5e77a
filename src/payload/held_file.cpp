// Writing resources to files that stay protected by their share mode until
// the installer is done with them.
#include "payload/held_file.h"

#include <cstring>
#include <memory>
#include <new>

#include "common/md5.h"
#include "payload/container.h"

namespace norvale {
namespace {

constexpr DWORD kReadChunk = 1 << 16;

struct ResourceBlock {
  const void* data = nullptr;
  size_t size = 0;
};

ResourceBlock FindOwnResource(const wchar_t* type, int id) {
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(id), type);
  if (info == nullptr) return {};
  HGLOBAL loaded = LoadResource(module, info);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (data == nullptr) return {};
  return {data, SizeofResource(module, info)};
}

// A new file at `path` (deleted before): a name re-created in between (a
// planted link, say) is refused, not followed.
UniqueFile CreateNewFile(const wchar_t* path, DWORD access) {
  return UniqueFile(CreateFileW(path, access, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool WriteAll(HANDLE file, const void* data, size_t size) {
  DWORD written = 0;
  return WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr) && written == size;
}

bool Rewind(HANDLE file) {
  LARGE_INTEGER zero = {};
  return SetFilePointerEx(file, zero, nullptr, FILE_BEGIN) != FALSE;
}

}  // namespace

UniqueFile HoldWrittenFile(UniqueFile* writer, const wchar_t* path, uint64_t expected_size) {
  // Opened while the writer is still open, so it has to share writing; it
  // shares no deletion, so from here on the name cannot be taken away.
  UniqueFile bridge(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  writer->reset();
  if (!bridge) return {};
  UniqueFile held(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!held) return {};
  LARGE_INTEGER size = {};
  if (!GetFileSizeEx(held.get(), &size) || static_cast<uint64_t>(size.QuadPart) != expected_size)
    return {};
  return held;
}

bool FileMatchesDigest(HANDLE file, const uint8_t digest[16]) {
  if (!Rewind(file)) return false;
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kReadChunk]);
  if (!buffer) return false;
  Md5 md5;
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file, buffer.get(), kReadChunk, &read, nullptr)) return false;
    if (read == 0) break;
    md5.Update(buffer.get(), read);
  }
  uint8_t actual[16];
  md5.Final(actual);
  return Rewind(file) && std::memcmp(actual, digest, sizeof(actual)) == 0;
}

namespace {

// The bytes a resource stands for: decoded when it carries the container
// magic (then it must decode), as it is otherwise; with the MD5 they must
// have. Plain resources are not copied.
struct ResourceContent {
  const void* bytes = nullptr;
  size_t size = 0;
  uint8_t digest[16] = {};
  std::unique_ptr<uint8_t[]> decoded;
};

// False when the resource is missing, or when it is a container that does
// not decode (then whatever was at `path` is gone, as a write would have
// replaced it).
bool ReadResourceContent(const wchar_t* type, int id, const wchar_t* path, bool with_digest,
                         ResourceContent* content) {
  const ResourceBlock block = FindOwnResource(type, id);
  if (block.data == nullptr) return false;
  DeleteFileW(path);
  if (StartsWithContainerMagic(block.data, block.size)) {
    if (DecodeContainer(block.data, block.size, &content->decoded, &content->size) !=
        kContainerWritten)
      return false;
    content->bytes = content->decoded.get();
    std::memcpy(content->digest, static_cast<const uint8_t*>(block.data) + 16,
                sizeof(content->digest));
    return true;
  }
  content->bytes = block.data;
  content->size = block.size;
  if (with_digest) Md5::Digest(block.data, block.size, content->digest);
  return true;
}

}  // namespace

UniqueFile WriteHeldResource(const wchar_t* type, int id, const wchar_t* path) {
  ResourceContent content;
  if (!ReadResourceContent(type, id, path, true, &content)) return {};
  UniqueFile writer = CreateNewFile(path, GENERIC_WRITE);
  if (!writer) return {};
  UniqueFile held;
  if (WriteAll(writer.get(), content.bytes, content.size)) {
    held = HoldWrittenFile(&writer, path, content.size);
    if (held && FileMatchesDigest(held.get(), content.digest)) return held;
  }
  writer.reset();
  held.reset();
  DeleteFileW(path);
  return {};
}

UniqueFile WriteResourceForReading(const wchar_t* type, int id, const wchar_t* path) {
  ResourceContent content;
  if (!ReadResourceContent(type, id, path, false, &content)) return {};
  UniqueFile file = CreateNewFile(path, GENERIC_READ | GENERIC_WRITE);
  if (!file) return {};
  if (WriteAll(file.get(), content.bytes, content.size) && Rewind(file.get())) return file;
  file.reset();
  DeleteFileW(path);
  return {};
}

}  // namespace norvale
