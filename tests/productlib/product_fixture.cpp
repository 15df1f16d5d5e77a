// Test fixtures around the built stand-in product.
#include "productlib/product_fixture.h"

#include <shlobj.h>

#include <vector>

#include "common/unique_handle.h"
#include "common/wstr.h"
#include "support/test_paths.h"

namespace norvale {
namespace testing {
namespace {

constexpr DWORD kSignatureBlockSize = 664;

// Gives an empty vector on any failure, on files over 64 MB and on a short read, so callers cannot
// tell an empty file from a failure.
std::vector<char> ReadAll(const std::wstring& path) {
  UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return {};
  LARGE_INTEGER size = {};
  if (!GetFileSizeEx(file.get(), &size) || size.QuadPart > (64 << 20)) return {};
  std::vector<char> data(static_cast<size_t>(size.QuadPart));
  DWORD got = 0;
  if (!ReadFile(file.get(), data.data(), static_cast<DWORD>(data.size()), &got, nullptr) ||
      got != data.size()) {
    return {};
  }
  return data;
}

bool WriteAll(const std::wstring& path, const void* data, size_t size) {
  // Creates the parent folders with the result ignored, so an existing folder is fine;
  // CREATE_ALWAYS then replaces any earlier file.
  SHCreateDirectoryExW(nullptr, FolderOf(path).c_str(), nullptr);
  UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  return file && WriteFile(file.get(), data, static_cast<DWORD>(size), &written, nullptr) &&
         written == size;
}

// The file offset of the first section's raw data (code in our images).
size_t FirstSectionData(const std::vector<char>& image) {
  // The PE header offset lies at 0x3C; the section table starts after the 4-byte signature, the
  // file header and the optional header, and 0 means the image could not be read.
  if (image.size() < 0x40) return 0;
  auto pe = *reinterpret_cast<const LONG*>(&image[0x3C]);
  size_t headers = static_cast<size_t>(pe) + 4 + sizeof(IMAGE_FILE_HEADER);
  if (pe <= 0 || headers + 2 > image.size()) return 0;
  auto file_header = reinterpret_cast<const IMAGE_FILE_HEADER*>(&image[pe + 4]);
  size_t section = headers + file_header->SizeOfOptionalHeader;
  if (section + sizeof(IMAGE_SECTION_HEADER) > image.size()) return 0;
  return reinterpret_cast<const IMAGE_SECTION_HEADER*>(&image[section])->PointerToRawData;
}

}  // namespace

// kTamper flips the low bit of the byte 16 past the start of the first section's data, and refuses
// when that byte would fall inside the trailing signature block, so only code changes.
bool CopyStandIn(const std::wstring& name, const std::wstring& target, Spoil spoil) {
  std::vector<char> image = ReadAll(JoinPath(test::BinFolder(), name));
  if (image.size() <= kSignatureBlockSize) return false;
  switch (spoil) {
    case Spoil::kNone:
      break;
    case Spoil::kTamper: {
      size_t code = FirstSectionData(image);
      if (code == 0 || code + 16 >= image.size() - kSignatureBlockSize) return false;
      image[code + 16] ^= 0x01;
      break;
    }
    case Spoil::kUnsigned:
      image.resize(image.size() - kSignatureBlockSize);
      break;
  }
  return WriteAll(target, image.data(), image.size());
}

bool WriteTextFile(const std::wstring& path, const std::wstring& text) {
  // Prepends the byte order mark U+FEFF and writes the UTF-16 code units without a terminator.
  std::wstring content = L"\xFEFF" + text;
  return WriteAll(path, content.data(), content.size() * sizeof(wchar_t));
}

}  // namespace testing
}  // namespace norvale
