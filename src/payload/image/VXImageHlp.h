// PE facts the signature checks need, read through a 16 KB parse buffer, and
// file digests that zero, omit or stop at given ranges while reading the file
// in 32 KB chunks (with the PE image checksum computed in the same pass).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "payload/image/image_reader.h"

namespace norvale {

constexpr uint32_t kSignatureBlockSize = 664;
constexpr uint32_t kSignatureBlockSigOffset = 144;
constexpr uint32_t kSignatureBlockSigSize = 512;
constexpr uint32_t kResourceSignatureSize = 128;
constexpr uint32_t kStubHeaderOffset = 128;
constexpr uint32_t kStubHeaderSize = 144;
constexpr uint32_t kMaxCertificateEntries = 256;

struct CertificateEntry {
  uint32_t offset = 0;  // file offset of the WIN_CERTIFICATE header
  uint32_t length = 0;  // dwLength, header included, not aligned
  uint16_t revision = 0;
  uint16_t type = 0;
};

struct ImageFacts {
  uint64_t file_size = 0;
  uint32_t pe_offset = 0;
  uint32_t checksum_offset = 0;   // the 4-byte CheckSum field
  uint32_t header_checksum = 0;   // its value
  uint32_t cert_dir_offset = 0;   // the 8-byte certificate-table directory entry
  uint32_t cert_table_offset = 0;
  uint32_t cert_table_size = 0;
  uint32_t headers_end = 0;       // end of the section table
  bool pe32 = false;
  bool native_subsystem = false;
  bool has_init_section = false;
  bool has_stub_header = false;
  bool has_resource = false;
  uint32_t resource_offset = 0;          // file offset of the 128 signature bytes
  uint32_t resource_section_offset = 0;  // file offset of the section holding them
  uint8_t resource_signature[kResourceSignatureSize] = {};
  std::vector<CertificateEntry> certificates;
};

// Reads the facts; false (with the last-error record set) when the file is not
// a PE image this verifier understands or its certificate table is inconsistent.
bool ParseImage(IImageReader& reader, ImageFacts* facts);

enum class RangeMode : uint8_t {
  kZero,  // contributes as many zero bytes as its length
  kOmit,  // contributes nothing
  kEnd,   // the digest stops at its offset (length 0)
};

struct DigestRange {
  uint64_t offset = 0;
  uint32_t length = 0;
  RangeMode mode = RangeMode::kZero;
};

class IDigestSink {
 public:
  virtual ~IDigestSink() = default;
  virtual void Update(const void* data, size_t size) = 0;
};

// The PE image checksum: 16-bit one's-complement sum of all little-endian words
// (the CheckSum field counted as zero), folded, plus the file length.
class CPeChecksum {
 public:
  explicit CPeChecksum(uint64_t checksum_offset) : checksum_offset_(checksum_offset) {}
  // Bytes must arrive in file order starting at offset 0.
  void Update(uint64_t offset, const uint8_t* data, size_t size);
  uint32_t Final(uint64_t file_size) const;

 private:
  uint64_t checksum_offset_;
  uint32_t sum_ = 0;
  int pending_ = -1;  // low byte of a word split across calls
};

// Feeds the file through `sink` from offset 0 with `ranges` applied (any
// order, overlaps allowed: the earlier-starting range wins). When `pe_checksum`
// is given the whole file is read and its image checksum returned.
bool DigestImage(IImageReader& reader, uint64_t file_size, std::vector<DigestRange> ranges,
                 IDigestSink* sink, uint64_t checksum_offset, uint32_t* pe_checksum);

}  // namespace norvale
