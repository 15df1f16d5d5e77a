// The verdict on one image: the three signature carriers tried in order
// (appended block, private certificate entry, resource signature).
#pragma once

#include <cstdint>

#include <vector>

#include "payload/image/VXCheckCertificate.h"
#include "payload/image/VXImageHlp.h"
#include "payload/image/image_keys.h"
#include "payload/image/image_reader.h"
#include "payload/image/image_signature.h"

namespace norvale {

struct VerifyEnvironment {
  const ImageKeys* keys = nullptr;
  uint64_t now = 0;                          // FILETIME, for expiry times
  IMachineAuthorization* machine = nullptr;  // asked only for test signatures; null counts as absent
};

// What each carrier's digest covers; the signing tool hashes the same ranges.
std::vector<DigestRange> BlockDigestRanges(const ImageFacts& facts, uint64_t block_end);
std::vector<DigestRange> CertificateDigestRanges(const ImageFacts& facts);
std::vector<DigestRange> ResourceDigestRanges(const ImageFacts& facts);

// The 15 bytes that precede the SHA-256 value inside the block signature.
extern const uint8_t kBlockDigestPrefix[15];

// True when a verdict could be computed (then `*verdict` is 0 to 3). `result`
// and `verdict` may be null. Failures leave the last-error record set.
bool VerifyImage(IImageReader& reader, const VerifyEnvironment& env, ImageSignatureResult* result,
                 int* verdict);

}  // namespace norvale
