// SHA-256 (FIPS 180-4), streamed, for the appended signature block and the
// machine authorization. Platform-neutral so the verifier builds natively.
#pragma once

#include <cstddef>
#include <cstdint>

namespace norvale {

class Sha256 {
 public:
  Sha256() { Reset(); }
  void Reset();
  void Update(const void* data, size_t size);
  void Final(uint8_t digest[32]);

  static void Digest(const void* data, size_t size, uint8_t digest[32]);

 private:
  void Transform(const uint8_t block[64]);

  uint32_t state_[8];
  uint64_t byte_count_;
  uint8_t buffer_[64];
};

}  // namespace norvale
