// Carrier selection and the digest/signature comparison for each carrier.
#include "payload/image/image_verify.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "common/md5.h"
#include "payload/image/VXImageHlp.h"
#include "payload/image/image_last_error.h"
#include "payload/image/sha256.h"

namespace norvale {

// DigestInfo naming SHA-1 but carrying the 32-byte SHA-256 value: the block
// format was fixed this way and signed images depend on it.
const uint8_t kBlockDigestPrefix[15] = {0x30, 0x2D, 0x30, 0x09, 0x06, 0x05, 0x2B, 0x0E,
                                        0x03, 0x02, 0x1A, 0x05, 0x00, 0x04, 0x20};

// The SHA-256 runs up to block_end, so the certificate table after the block is not hashed. The
// header checksum, the certificate directory entry and the block's own signature field are listed
// as kZero ranges, so the signature never covers its own bytes.
std::vector<DigestRange> BlockDigestRanges(const ImageFacts& facts, uint64_t block_end) {
  std::vector<DigestRange> ranges = {
      {facts.checksum_offset, 4, RangeMode::kZero},
      {facts.cert_dir_offset, 8, RangeMode::kZero},
      {block_end - kSignatureBlockSize + kSignatureBlockSigOffset, kSignatureBlockSigSize, RangeMode::kZero},
      {block_end, 0, RangeMode::kEnd},
  };
  // Drivers with a stub header get it rewritten after signing.
  if (facts.pe32 && facts.native_subsystem && facts.has_stub_header && facts.has_init_section)
    ranges.push_back({kStubHeaderOffset, kStubHeaderSize, RangeMode::kZero});
  return ranges;
}

// The MD5 for the certificate entry omits the checksum, the directory entry and every private-type
// entry, not only the first one that gets checked. Each entry's length is rounded up to a multiple
// of 8 so that its padding is omitted too: a length of 1234 becomes (1241 & ~7) = 1240.
std::vector<DigestRange> CertificateDigestRanges(const ImageFacts& facts) {
  std::vector<DigestRange> ranges = {{facts.checksum_offset, 4, RangeMode::kOmit},
                                     {facts.cert_dir_offset, 8, RangeMode::kOmit}};
  for (const auto& entry : facts.certificates) {
    if (entry.type == kPrivateCertificateType)
      ranges.push_back({entry.offset, (entry.length + 7u) & ~7u, RangeMode::kOmit});
  }
  return ranges;
}

// The digest runs from the start of the file up to the resource section, with the checksum and the
// directory entry listed as kZero.
std::vector<DigestRange> ResourceDigestRanges(const ImageFacts& facts) {
  return {{facts.checksum_offset, 4, RangeMode::kZero},
          {facts.cert_dir_offset, 8, RangeMode::kZero},
          {facts.resource_section_offset, 0, RangeMode::kEnd}};
}

namespace {

// Adapts Sha256 to IDigestSink so DigestImage can feed it. The hash stays public so the caller can
// call Final once the ranges have been fed.
class CSha256Sink final : public IDigestSink {
 public:
  void Update(const void* data, size_t size) override { sha.Update(data, size); }
  Sha256 sha;
};

// The MD5 counterpart of CSha256Sink, shared by the certificate-entry and resource carriers.
class CMd5Sink final : public IDigestSink {
 public:
  void Update(const void* data, size_t size) override { md5.Update(data, size); }
  Md5 md5;
};

// Little-endian: the bytes 01 00 give 1.
inline uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// The opened message must match in length exactly, so extra or missing bytes around a correct
// digest still fail.
bool Equal(const std::vector<uint8_t>& message, const uint8_t* expected, size_t size) {
  return message.size() == size && std::memcmp(message.data(), expected, size) == 0;
}

// Step 1: the appended block. `present` false means: try the next carrier.
bool CheckBlock(IImageReader& reader, const ImageFacts& facts, const ImageKeys& keys, bool* present,
                int* verdict) {
  *present = false;
  // An impossible table size means there is no block. The call still returns true with `present`
  // false, so the next carrier is tried.
  if (facts.cert_table_size > facts.file_size) return true;
  uint64_t block_end = facts.file_size - facts.cert_table_size;
  // The block must end right where the certificate table starts and must not overlap the headers.
  // For example, a 10000-byte file with a 2000-byte table puts block_end at 8000.
  if (block_end < kSignatureBlockSize || block_end - kSignatureBlockSize < facts.headers_end) return true;
  uint64_t block = block_end - kSignatureBlockSize;
  uint8_t bytes[kSignatureBlockSize];
  // A read error is a hard failure, whereas a layout mismatch only means the block is absent.
  if (!reader.ReadAt(block, bytes, sizeof(bytes))) IMAGE_FAIL("read failure");
  // Wrong tags or a version field other than 1 mean there is no block, not an invalid one.
  if (std::memcmp(bytes, "olWc", 4) != 0 || std::memcmp(bytes + 660, "=82b", 4) != 0 ||
      Le16(bytes + 132) != 1)
    return true;
  *present = true;
  CSha256Sink sink;
  if (!DigestImage(reader, facts.file_size, BlockDigestRanges(facts, block_end), &sink, facts.checksum_offset, nullptr)) return false;
  // The expected message is the 15-byte prefix followed by the 32-byte hash, 47 bytes in all.
  uint8_t expected[sizeof(kBlockDigestPrefix) + 32];
  std::memcpy(expected, kBlockDigestPrefix, sizeof(kBlockDigestPrefix));
  sink.sha.Final(expected + sizeof(kBlockDigestPrefix));
  std::vector<uint8_t> message;
  // From here `present` is true, so a bad signature gives Invalid and the later carriers are not
  // tried.
  bool opened = RsaOpenSignature(keys.block, bytes + kSignatureBlockSigOffset, kSignatureBlockSigSize, &message);
  *verdict = opened && Equal(message, expected, sizeof(expected)) ? kImageVerdictValid : kImageVerdictInvalid;
  return true;
}

// Step 2: the first private certificate entry. `present` false: none exists.
bool CheckCertificateEntry(IImageReader& reader, const ImageFacts& facts, const VerifyEnvironment& env,
                           uint8_t* buffer, uint32_t buffer_size, bool strings_usable,
                           ImageSignatureResult* result, bool* present, int* verdict) {
  *present = false;
  // Only the first private entry is verified, and later ones are ignored.
  const CertificateEntry* first = nullptr;
  for (const auto& entry : facts.certificates) {
    if (entry.type == kPrivateCertificateType) {
      first = &entry;
      break;
    }
  }
  if (!first) return true;
  *present = true;
  // The length is recorded before the size check, so a caller whose buffer is too small learns how
  // much it needs.
  result->cert_length = first->length;
  if (first->length > buffer_size) {
    result->status = kImageStatusBufferTooSmall;
    IMAGE_FAIL("buffer too small");
  }
  if (!reader.ReadAt(first->offset, buffer, first->length)) IMAGE_FAIL("read failure");
  CertificateContents contents;
  bool well_formed = ParseCertificateEntry(buffer, first->length, &contents);
  // The kind is set even for a malformed entry. Types 1 to 3 map to 0 to 2, and other values leave
  // `kind` as it was.
  if (contents.signature_type >= 1 && contents.signature_type <= 3) result->kind = contents.signature_type - 1;
  if (!well_formed) {
    *verdict = kImageVerdictInvalid;
    return true;
  }
  for (int i = 0; i < 4; ++i) {
    // A zero offset means the string is absent. With the private buffer these stay null, because
    // that buffer is freed on return.
    result->strings[i] = strings_usable && contents.string_offsets[i]
                             ? reinterpret_cast<const ImageWChar*>(buffer + contents.string_offsets[i])
                             : nullptr;
  }
  result->record8 = contents.record8;
  result->expiry = contents.expiry;

  uint8_t padding[8] = {};
  // The bytes up to the next multiple of 8 must all be zero. A length of 1234 leaves 6 bytes to
  // read, and a multiple of 8 reads none.
  uint32_t pad = ((first->length + 7u) & ~7u) - first->length;
  if (pad && !reader.ReadAt(uint64_t(first->offset) + first->length, padding, pad)) IMAGE_FAIL("read failure");
  if (std::any_of(padding, padding + pad, [](uint8_t b) { return b != 0; })) {
    *verdict = kImageVerdictInvalid;
    return true;
  }
  // A test-signed entry counts only on an authorized machine. Without authorization the verdict is
  // Absent, not Invalid.
  bool test_signature = contents.signature_type == 1;
  if (test_signature) {
    MachineAuthState state = env.machine ? env.machine->Check() : MachineAuthState::kAbsent;
    if (state != MachineAuthState::kValid) {
      *verdict = kImageVerdictAbsent;
      return true;
    }
  }
  CMd5Sink sink;
  uint32_t checksum = 0;
  // The same pass also recomputes the header checksum, which is compared against the stored one
  // below.
  if (!DigestImage(reader, facts.file_size, CertificateDigestRanges(facts), &sink, facts.checksum_offset,
                   &checksum))
    return false;
  // The entry's records are hashed after the image ranges, so the signature covers them together
  // with the image.
  sink.md5.Update(buffer + contents.records_offset, contents.records_size);
  uint8_t digest[16];
  sink.md5.Final(digest);
  if (checksum != facts.header_checksum) {
    *verdict = kImageVerdictInvalid;
    return true;
  }
  std::vector<uint8_t> message;
  const RsaPublicKeyView& key = test_signature ? env.keys->test : env.keys->production;
  if (!RsaOpenSignature(key, buffer + contents.signature_offset, contents.signature_size, &message) ||
      !Equal(message, digest, sizeof(digest))) {
    *verdict = kImageVerdictInvalid;
    return true;
  }
  *verdict = contents.expiry != 0 && env.now > contents.expiry ? kImageVerdictExpired : kImageVerdictValid;
  return true;
}

// Step 3: the 128-byte resource signature.
bool CheckResource(IImageReader& reader, const ImageFacts& facts, const ImageKeys& keys,
                   ImageSignatureResult* result, int* verdict) {
  // A missing resource signature leaves the verdict Absent and `kind` untouched.
  if (!facts.has_resource) {
    *verdict = kImageVerdictAbsent;
    return true;
  }
  result->kind = kImageKindResource;
  CMd5Sink sink;
  if (!DigestImage(reader, facts.file_size, ResourceDigestRanges(facts), &sink, facts.checksum_offset, nullptr)) return false;
  uint8_t digest[16];
  sink.md5.Final(digest);
  std::vector<uint8_t> message;
  // A signature whose size differs from the resource key's modulus fails to open, which gives
  // Invalid.
  bool opened = RsaOpenSignature(keys.resource, facts.resource_signature, kResourceSignatureSize, &message);
  *verdict = opened && Equal(message, digest, sizeof(digest)) ? kImageVerdictValid : kImageVerdictInvalid;
  return true;
}

}  // namespace

// The first carrier that is present decides the verdict: the block first, then the certificate
// entry, then the resource.
bool VerifyImage(IImageReader& reader, const VerifyEnvironment& env, ImageSignatureResult* result,
                 int* verdict) {
  // Null outputs are redirected to locals so the steps below can write them unconditionally.
  ImageSignatureResult scratch;
  if (!result) result = &scratch;
  int local_verdict = kImageVerdictAbsent;
  if (!verdict) verdict = &local_verdict;
  result->status = kImageStatusComplete;
  if (!env.keys) IMAGE_FAIL("no keys");

  // Without a caller's buffer the check runs in a private one, and record
  // strings cannot be handed out: they would point into freed memory.
  bool own_buffer = !result->buffer || result->buffer_size == 0;
  std::unique_ptr<uint8_t[]> private_buffer;
  uint8_t* buffer = static_cast<uint8_t*>(result->buffer);
  uint32_t buffer_size = result->buffer_size;
  if (own_buffer) {
    // Uses nothrow so that running out of memory is reported through the failure path instead of
    // throwing.
    private_buffer.reset(new (std::nothrow) uint8_t[kImageWorkBufferSize]);
    if (!private_buffer) IMAGE_FAIL("out of memory");
    buffer = private_buffer.get();
    buffer_size = kImageWorkBufferSize;
  }

  auto facts = std::make_unique<ImageFacts>();
  // An image that cannot be parsed returns false with the status set to unreadable.
  if (!ParseImage(reader, facts.get())) {
    result->status = kImageStatusUnreadable;
    return false;
  }
  bool present = false;
  if (!CheckBlock(reader, *facts, *env.keys, &present, verdict)) return false;
  if (present) {
    result->kind = kImageKindBlock;
  } else {
    // Strings are handed out only when the caller supplied the buffer.
    if (!CheckCertificateEntry(reader, *facts, env, buffer, buffer_size, !own_buffer, result, &present, verdict))
      return false;
    // The resource is checked only when there is no private certificate entry.
    if (!present && !CheckResource(reader, *facts, *env.keys, result, verdict)) return false;
  }
  // On success this replaces Complete to tell the caller that no strings were returned.
  if (own_buffer) result->status = kImageStatusNoBuffer;
  return true;
}

}  // namespace norvale
