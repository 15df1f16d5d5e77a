// MD5 (RFC 1321) for the whole installer: container digests, certificate
// digests, the uninstall marker and the machine identifier. Streams in chunks.
//
// Final() leaves the context usable: a second Final() continues from the
// state and bit count the first one left (the count then excludes the eight
// length bytes). Remembered machine identifiers depend on exactly that
// sequence, so keep it when touching this code. Platform-neutral on purpose:
// the image verifier also builds natively for sanitizer runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace norvale {

class Md5 {
 public:
  Md5() { Reset(); }
  void Reset();
  void Update(const void* data, size_t size);
  void Final(uint8_t digest[16]);

  // One-call MD5 of a buffer.
  static void Digest(const void* data, size_t size, uint8_t digest[16]);
  static std::string ToHex(const uint8_t digest[16]);  // 32 lower-case hex digits

 private:
  void Transform(const uint8_t block[64]);

  uint32_t state_[4];
  uint64_t bit_count_;
  uint8_t buffer_[64];
};

}  // namespace norvale
