// Fixture resources and file helpers of the payload tests.
#include "payload/payload_test_util.h"

#include "common/unique_handle.h"

namespace norvale {
namespace test {
// Looks up a resource of type "FILE" with a numeric id in the running executable. It returns an
// empty string if the find, load or lock step fails.
std::string FixtureBytes(int id) {
  HMODULE self = GetModuleHandleW(nullptr);
  HRSRC info = FindResourceW(self, MAKEINTRESOURCEW(id), L"FILE");
  if (!info) return {};
  HGLOBAL loaded = LoadResource(self, info);
  const char* data = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
  return data ? std::string(data, SizeofResource(self, info)) : std::string();
}

// FILE_SHARE_DELETE lets others delete or rename the file while it is open. The result is empty if
// the open or the read fails.
std::string ReadFileBytes(const std::wstring& path) {
  UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) return {};
  std::string bytes(GetFileSize(file.get(), nullptr), '\0');
  DWORD read = 0;
  if (!bytes.empty() && !ReadFile(file.get(), &bytes[0], static_cast<DWORD>(bytes.size()), &read, nullptr))
    return {};
  // Shrinks to the bytes actually read, in case the read returns fewer than the reported size.
  bytes.resize(read);
  return bytes;
}

// CREATE_ALWAYS replaces any existing file. Success requires that every byte was written.
bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  return file && WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
}

// INVALID_FILE_ATTRIBUTES means the path could not be queried; a directory does not count as a
// file.
bool FileExists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// True only for an existing path whose directory attribute is set.
bool FolderExists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace test
}  // namespace norvale
