// The mutation engine and its notion of "covered": a byte whose change must
// never leave the image accepted.
#include "image_mutation.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace norvale {
namespace {

// Small, fast and the same on every host: xorshift64*.
class CRandom {
 public:
  // A zero state would stay zero forever under the shift-xor steps, so a zero seed is replaced by
  // a fixed nonzero constant; any nonzero seed is used as given.
  explicit CRandom(uint64_t seed) : state_(seed ? seed : 0x9E3779B97F4A7C15ull) {}
  // Three shift-xor steps advance the state and the final multiply scrambles the output. Only
  // wrapping 64-bit unsigned arithmetic is used, so a seed gives the same sequence on every host.
  uint64_t Next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 2685821657736338717ull;
  }
  // Reduces by modulo into [0, n). It returns 0 when n is 0, so a caller may pass an empty range
  // without dividing by zero.
  uint64_t Below(uint64_t n) { return n ? Next() % n : 0; }

 private:
  uint64_t state_;
};

// Half-open byte range [begin, end); a span with begin == end contains no position.
struct Span {
  uint64_t begin, end;
};

// Which bytes may change while verdict 3 stays allowed, and up to where the
// signature reaches.
struct Coverage {
  // Spans may overlap or be empty; IsFree only asks whether some span contains a position.
  std::vector<Span> free;
  uint64_t covered_end = 0;   // truncating at or beyond this is allowed
  // When true, appending bytes does not count as changing a covered byte.
  bool extension_free = false;

  // Linear search: a position is free if any span contains it.
  bool IsFree(uint64_t pos) const {
    return std::any_of(free.begin(), free.end(), [pos](const Span& s) { return pos >= s.begin && pos < s.end; });
  }
};

// The CheckSum field (4 bytes) and the certificate directory entry (8 bytes) are free for every
// kind. The rest depends on the kind the verifier reported: the block frees its trailing
// certificate table, the resource frees the gap before it and everything after its first 128
// bytes, and an entry frees only its 12-byte header and its alignment padding.
Coverage CoverageOf(const std::vector<uint8_t>& image, const ImageFacts& facts, int kind) {
  Coverage c;
  uint64_t size = image.size();
  c.free.push_back({facts.checksum_offset, facts.checksum_offset + 4ull});
  c.free.push_back({facts.cert_dir_offset, facts.cert_dir_offset + 8ull});
  if (kind == kImageKindBlock) {
    // With no certificate table (size 0), block_end equals size, the span is empty, and any
    // truncation is covered.
    uint64_t block_end = size - facts.cert_table_size;
    c.free.push_back({block_end, size});
    c.covered_end = block_end;
  } else if (kind == kImageKindResource) {
    c.free.push_back({facts.resource_section_offset, facts.resource_offset});
    c.free.push_back({facts.resource_offset + 128ull, size});
    // Truncation is allowed only past the later bound. For example, a section at 0x3000 and a
    // resource at 0x3400 give covered_end 0x3480.
    c.covered_end = std::max<uint64_t>(facts.resource_section_offset, facts.resource_offset + 128ull);
    c.extension_free = true;
  } else {
    for (const auto& e : facts.certificates) {
      if (e.type != kPrivateCertificateType) continue;
      // The entry header (length, revision, type, signature type and size) is
      // outside the digest; its consistency is checked by parsing instead.
      c.free.push_back({e.offset, e.offset + 12ull});
      // Padding runs from the entry's end up to the next multiple of 8. For example, length 0x1F5
      // frees [offset+0x1F5, offset+0x1F8), and a length that is already a multiple of 8 gives an
      // empty span.
      c.free.push_back({e.offset + uint64_t(e.length), e.offset + ((e.length + 7ull) & ~7ull)});
      // Only the first entry of the private type gets free spans.
      break;
    }
    // Any truncation of an entry-signed image counts as covered.
    c.covered_end = size;
  }
  return c;
}

}  // namespace

// A broken original is reported as one false accept with a reason, so a caller checking
// false_accepts == 0 fails instead of passing vacuously.
MutationStats RunImageMutations(const std::vector<uint8_t>& image, const VerifyEnvironment& env, uint64_t seed,
                                uint64_t count, double seconds) {
  MutationStats stats;
  auto started = std::chrono::steady_clock::now();
  ImageFacts facts;
  {
    CMemoryImageReader reader(image.data(), image.size());
    if (!ParseImage(reader, &facts)) {
      stats.first_false_accept = "original does not parse";
      stats.false_accepts = 1;
      return stats;
    }
  }
  ImageSignatureResult base_result;
  int base_verdict = -1;
  CMemoryImageReader base_reader(image.data(), image.size());
  // Verification must come before coverage, because CoverageOf is chosen by base_result.kind.
  if (!VerifyImage(base_reader, env, &base_result, &base_verdict) || base_verdict != kImageVerdictValid) {
    stats.first_false_accept = "original does not verify";
    stats.false_accepts = 1;
    return stats;
  }
  Coverage coverage = CoverageOf(image, facts, base_result.kind);
  // A fixed seed reproduces the exact sequence of variants, so a reported first_false_accept can
  // be replayed.
  CRandom random(seed);
  std::vector<uint8_t> variant;
  // Each value is written as four little-endian bytes by case 2.
  static const uint32_t kInteresting[] = {0, 1, 7, 8, 0x7F, 0x80, 0xFF, 0xFFFF, 0x10000, 0x7FFFFFFF,
                                          0x80000000u, 0xFFFFFFFFu, 0xFFFFFFF8u, 664, 0xF000, 0x0100};
  for (; stats.variants < count; ++stats.variants) {
    // The clock is read only when the low six bits are zero, that is every 64 variants. A run can
    // therefore overshoot `seconds` by up to 63 variants.
    if ((stats.variants & 63) == 0) {
      double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      if (elapsed > seconds) break;
    }
    // Every variant starts from the unmodified image, so mutations never accumulate.
    variant = image;
    bool covered = false;
    char what[96];
    uint64_t size = image.size();
    switch (random.Below(6)) {
      case 0: {  // a few random bytes anywhere
        int n = 1 + int(random.Below(4));
        uint64_t first = 0;
        for (int i = 0; i < n; ++i) {
          uint64_t pos = random.Below(size);
          if (i == 0) first = pos;
          // XOR with 1..255 always changes the byte. A later flip in the same variant may hit the
          // same position and restore it, which is why the byte is compared with the original.
          variant[pos] ^= uint8_t(1 + random.Below(255));
          if (variant[pos] != image[pos] && !coverage.IsFree(pos)) covered = true;
        }
        std::snprintf(what, sizeof(what), "%d flips from %llu", n, (unsigned long long)first);
        break;
      }
      case 1:    // one byte in the headers
      case 5: {  // one byte near the end, where carriers live
        // Half the time the position is in the first min(size,1024) bytes, otherwise in the last
        // min(size,2048). For a 5000-byte image, the tail choice ranges over 2952..4999.
        uint64_t pos = (random.Below(2) == 0) ? random.Below(std::min<uint64_t>(size, 1024))
                                               : size - 1 - random.Below(std::min<uint64_t>(size, 2048));
        variant[pos] ^= uint8_t(1 + random.Below(255));
        covered = !coverage.IsFree(pos);
        std::snprintf(what, sizeof(what), "flip at %llu", (unsigned long long)pos);
        break;
      }
      case 2: {  // a boundary value over a 32-bit field of the headers or the tail
        // Both ranges leave room for four bytes, assuming the image has at least 4. Clearing bit 0
        // afterwards only lowers pos, so pos+3 stays in bounds.
        uint64_t pos = random.Below(2) == 0 ? random.Below(std::min<uint64_t>(size - 4, facts.headers_end + 64))
                                             : size - 4 - random.Below(std::min<uint64_t>(size - 4, 2048));
        pos &= ~uint64_t(1);
        uint32_t v = kInteresting[random.Below(sizeof(kInteresting) / sizeof(kInteresting[0]))];
        for (int i = 0; i < 4; ++i) {
          variant[pos + i] = uint8_t(v >> (8 * i));
          // A boundary value equal to the existing bytes changes nothing, so only differing bytes
          // make the variant covered.
          if (variant[pos + i] != image[pos + i] && !coverage.IsFree(pos + i)) covered = true;
        }
        std::snprintf(what, sizeof(what), "value %08x at %llu", v, (unsigned long long)pos);
        break;
      }
      case 3: {  // truncation
        // The length lies in [0, size), so at least one byte is always removed.
        uint64_t length = random.Below(size);
        variant.resize(length);
        // With covered_end 9000, truncating to 8999 is covered and truncating to 9000 is not.
        covered = length < coverage.covered_end;
        std::snprintf(what, sizeof(what), "truncated to %llu", (unsigned long long)length);
        break;
      }
      default: {  // extension with random bytes or zeros
        uint64_t extra = 1 + random.Below(2048);
        bool zeros = random.Below(2) == 0;
        for (uint64_t i = 0; i < extra; ++i) variant.push_back(zeros ? 0 : uint8_t(random.Next()));
        covered = !coverage.extension_free;
        std::snprintf(what, sizeof(what), "extended by %llu", (unsigned long long)extra);
        break;
      }
    }
    ImageSignatureResult result;
    int verdict = -1;
    CMemoryImageReader reader(variant.data(), variant.size());
    // A variant that gets no verdict is counted as a failed call and can never be a false accept.
    if (!VerifyImage(reader, env, &result, &verdict)) {
      ++stats.failed_calls;
      continue;
    }
    if (verdict >= 0 && verdict <= 3) ++stats.verdicts[verdict];
    if (verdict == kImageVerdictValid && covered) {
      // The post-increment tests the count from before this variant, so only the first false
      // accept's description is kept.
      if (stats.false_accepts++ == 0) stats.first_false_accept = what;
    }
  }
  stats.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return stats;
}

}  // namespace norvale
