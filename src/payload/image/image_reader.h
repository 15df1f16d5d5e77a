// Byte access to the image being checked. The parser and digests see only this
// interface, so the same code reads a Win32 file handle in the installer and a
// memory buffer in native sanitizer runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace norvale {

class IImageReader {
 public:
  virtual ~IImageReader() = default;
  virtual bool Size(uint64_t* size) = 0;
  // Reads exactly `size` bytes at `offset`; false on any shortfall.
  virtual bool ReadAt(uint64_t offset, void* data, size_t size) = 0;
};

// An image already in memory (tests, host tools); the bytes are not copied.
class CMemoryImageReader final : public IImageReader {
 public:
  CMemoryImageReader(const void* data, size_t size)
      : data_(static_cast<const uint8_t*>(data)), size_(size) {}
  bool Size(uint64_t* size) override {
    *size = size_;
    return true;
  }
  bool ReadAt(uint64_t offset, void* data, size_t size) override {
    if (offset > size_ || size > size_ - offset) return false;
    if (size) std::memcpy(data, data_ + offset, size);
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
};

}  // namespace norvale
