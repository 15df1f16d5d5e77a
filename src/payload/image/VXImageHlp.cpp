// PE parsing and range-aware digests for the image signature checks.
#include "payload/image/VXImageHlp.h"

#include <algorithm>
#include <memory>

#include "payload/image/image_last_error.h"

namespace norvale {
namespace {

constexpr size_t kParseBufferSize = 16 * 1024;
constexpr size_t kDigestChunkSize = 32 * 1024;
constexpr uint32_t kMaxSections = 819;
constexpr uint32_t kRtRcdata = 10;
constexpr uint32_t kSignatureResourceId = 864;

inline uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// A 16 KB window over the file; every header read goes through it.
class CParseBuffer {
 public:
  CParseBuffer(IImageReader& reader, uint64_t file_size) : reader_(reader), file_size_(file_size) {}

  bool Read(uint64_t offset, size_t size, void* out) {
    // No single read may exceed the window, so one refill always covers the whole request.
    if (size > kParseBufferSize) IMAGE_FAIL("range longer than the parse buffer");
    // Compared without forming offset + size, so huge offsets cannot wrap past the check.
    if (offset > file_size_ || size > file_size_ - offset) IMAGE_FAIL("file shorter than the requested range");
    // Served from the window when it holds the whole range; otherwise the window restarts at
    // offset and takes up to 16 KB, or less at the end of the file, which is still at least size.
    if (offset < start_ || offset + size > start_ + length_) {
      size_t want = size_t(std::min<uint64_t>(kParseBufferSize, file_size_ - offset));
      if (!reader_.ReadAt(offset, buffer_, want)) IMAGE_FAIL("read failure");
      start_ = offset;
      length_ = want;
    }
    std::copy_n(buffer_ + (offset - start_), size, static_cast<uint8_t*>(out));
    return true;
  }

 private:
  IImageReader& reader_;
  uint64_t file_size_;
  uint64_t start_ = 0;
  size_t length_ = 0;
  uint8_t buffer_[kParseBufferSize];
};

struct Section {
  uint32_t virtual_size;
  uint32_t virtual_address;
  uint32_t raw_size;
  uint32_t raw_offset;
};

// Finds the first section whose extent, the larger of its virtual and raw sizes, contains rva. The
// subtraction runs only after rva >= virtual_address, so it cannot wrap. The returned pointer
// stays valid only while the vector is unchanged.
const Section* SectionOf(const std::vector<Section>& sections, uint32_t rva) {
  for (const auto& s : sections) {
    uint32_t extent = std::max(s.virtual_size, s.raw_size);
    if (rva >= s.virtual_address && rva - s.virtual_address < extent) return &s;
  }
  return nullptr;
}

// One entry of a resource directory: its id (or -1 when named) and target.
bool FindResourceEntry(CParseBuffer& buf, uint64_t root, uint32_t dir_offset, bool want_first,
                       uint32_t id, uint32_t* target, bool* found) {
  uint8_t head[16];
  *found = false;
  if (!buf.Read(root + dir_offset, sizeof(head), head)) return false;
  uint32_t named = Le16(head + 12), ids = Le16(head + 14);
  for (uint32_t i = 0; i < named + ids; ++i) {
    uint8_t entry[8];
    if (!buf.Read(root + dir_offset + 16 + 8ull * i, sizeof(entry), entry)) return false;
    uint32_t name = Le32(entry);
    // Without want_first, only id entries (high bit clear, after the named ones) can match; with
    // it, the very first entry is taken whatever it is.
    if (want_first || (i >= named && !(name & 0x80000000u) && name == id)) {
      *target = Le32(entry + 4);
      *found = true;
      return true;
    }
  }
  return true;
}

// RCDATA 864, first language, 128 bytes: the resource signature carrier.
bool ParseSignatureResource(CParseBuffer& buf, const std::vector<Section>& sections, uint32_t dir_rva,
                            ImageFacts* facts) {
  // A missing or unlocatable resource is not an error: the result is true with has_resource left
  // false.
  if (dir_rva == 0) return true;
  const Section* sec = SectionOf(sections, dir_rva);
  if (!sec) return true;  // directory not in any section: no resource to find
  uint64_t root = uint64_t(sec->raw_offset) + (dir_rva - sec->virtual_address);
  uint32_t target = 0;
  bool found = false;
  // Three levels: the RCDATA type, then id 864, each of which must point at a subdirectory (high
  // bit set), then the first language, which must be a data entry (high bit clear).
  if (!FindResourceEntry(buf, root, 0, false, kRtRcdata, &target, &found)) return false;
  if (!found || !(target & 0x80000000u)) return true;
  if (!FindResourceEntry(buf, root, target & 0x7FFFFFFFu, false, kSignatureResourceId, &target, &found))
    return false;
  if (!found || !(target & 0x80000000u)) return true;
  if (!FindResourceEntry(buf, root, target & 0x7FFFFFFFu, true, 0, &target, &found)) return false;
  if (!found || (target & 0x80000000u)) return true;
  uint8_t data_entry[16];
  if (!buf.Read(root + target, sizeof(data_entry), data_entry)) return false;
  uint32_t data_rva = Le32(data_entry), data_size = Le32(data_entry + 4);
  // A data size other than 128 counts as no resource rather than a failure.
  if (data_size != kResourceSignatureSize) return true;
  // The 128 bytes must lie in the section's raw data. With virtual_address 0x1000, raw_size 0x200
  // and data_rva 0x11C0, only 0x40 bytes remain, so the check fails.
  if (data_rva < sec->virtual_address || data_rva - sec->virtual_address > sec->raw_size ||
      sec->raw_size - (data_rva - sec->virtual_address) < kResourceSignatureSize)
    IMAGE_FAIL("resource data outside its section");
  // Both terms come from the file; their sum may pass 4 GB and must not wrap
  // round to bytes near the start of the file.
  const uint64_t offset = uint64_t(sec->raw_offset) + (data_rva - sec->virtual_address);
  if (!buf.Read(offset, kResourceSignatureSize, facts->resource_signature)) return false;
  if (offset > 0xFFFFFFFFu) IMAGE_FAIL("resource data outside its section");
  facts->resource_offset = uint32_t(offset);
  facts->resource_section_offset = sec->raw_offset;
  facts->has_resource = true;
  return true;
}

// Walks the 8-byte WIN_CERTIFICATE headers, each entry advancing by its length rounded up to 8.
// The entries must fill the directory size exactly; the padding of the last one included.
bool ParseCertificateTable(CParseBuffer& buf, ImageFacts* facts) {
  facts->certificates.clear();
  uint64_t table = facts->cert_table_offset, size = facts->cert_table_size;
  if (size == 0) return true;
  if (table > facts->file_size || size > facts->file_size - table)
    IMAGE_FAIL("certificate table outside the file");
  uint64_t sum = 0;
  while (sum < size) {
    if (facts->certificates.size() >= kMaxCertificateEntries) IMAGE_FAIL("more than 256 signature entries");
    if (size - sum < 8) IMAGE_FAIL("certificate table does not match the directory");
    uint8_t head[8];
    if (!buf.Read(table + sum, sizeof(head), head)) return false;
    CertificateEntry entry;
    entry.offset = uint32_t(table + sum);
    entry.length = Le32(head);
    entry.revision = Le16(head + 4);
    entry.type = Le16(head + 6);
    // A length below its own header would never advance the walk.
    if (entry.length < 8) IMAGE_FAIL("certificate table does not match the directory");
    // A length of 0x51 advances the walk by 0x58.
    sum += (uint64_t(entry.length) + 7) & ~uint64_t(7);
    if (sum > size) IMAGE_FAIL("certificate table does not match the directory");
    facts->certificates.push_back(entry);
  }
  return true;
}

}  // namespace

bool ParseImage(IImageReader& reader, ImageFacts* facts) {
  *facts = ImageFacts();
  if (!reader.Size(&facts->file_size)) IMAGE_FAIL("file size failure");
  // Heap allocation keeps the 16 KB window off the stack.
  auto buf = std::make_unique<CParseBuffer>(reader, facts->file_size);
  uint8_t dos[64];
  if (!buf->Read(0, sizeof(dos), dos)) return false;
  uint32_t pe = Le32(dos + 0x3C);
  // The PE offset comes from 0x3C in the DOS header; zero and values from 0x80000000 up are
  // refused.
  if (dos[0] != 'M' || dos[1] != 'Z' || pe == 0 || pe >= 0x80000000u) IMAGE_FAIL("not an MZ/PE file");
  facts->pe_offset = pe;
  // The stub header is tested only when the PE header starts past it: 128 + 144 = 272 bytes.
  if (pe > 271) {
    uint8_t stub[kStubHeaderSize];
    if (!buf->Read(kStubHeaderOffset, sizeof(stub), stub)) return false;
    facts->has_stub_header = Le32(stub) == 0x82C8851Fu;
  }
  uint8_t file_header[24];
  if (!buf->Read(pe, sizeof(file_header), file_header)) return false;
  if (Le32(file_header) != 0x00004550u) IMAGE_FAIL("not an MZ/PE file");
  // After the 4-byte signature, the COFF header holds the section count at +6 and the
  // optional-header size at +20.
  uint32_t section_count = Le16(file_header + 6);
  uint32_t optional_size = Le16(file_header + 20);
  uint8_t magic[2];
  if (!buf->Read(pe + 24, 2, magic)) return false;
  uint16_t kind = Le16(magic);
  uint32_t dir_base;
  // The data directories start at 96 in the PE32 optional header and at 112 in PE32+.
  if (kind == 0x10B) {
    facts->pe32 = true;
    dir_base = 96;
  } else if (kind == 0x20B) {
    dir_base = 112;
  } else {
    IMAGE_FAIL("unsupported optional-header magic");
  }
  // The header must hold the certificate-table entry, which the digests zero.
  if (optional_size < dir_base + 5 * 8) IMAGE_FAIL("optional header too short for the data directories");
  uint8_t optional[152];
  if (!buf->Read(pe + 24, dir_base + 5 * 8, optional)) return false;
  // CheckSum sits at +64 and Subsystem at +68 in both formats, so the field lies at pe + 24 + 64.
  facts->checksum_offset = pe + 88;
  facts->header_checksum = Le32(optional + 64);
  facts->native_subsystem = Le16(optional + 68) == 1;
  uint32_t resource_rva = Le32(optional + dir_base + 2 * 8);
  facts->cert_dir_offset = pe + 24 + dir_base + 4 * 8;
  // The certificate directory holds a file offset, not an RVA, and is used as such.
  facts->cert_table_offset = Le32(optional + dir_base + 4 * 8);
  facts->cert_table_size = Le32(optional + dir_base + 4 * 8 + 4);

  uint64_t table = uint64_t(pe) + 24 + optional_size;
  // At most 819 section headers are read, but headers_end still counts every declared section,
  // capped to 32 bits.
  uint32_t to_read = std::min(section_count, kMaxSections);
  std::vector<Section> sections;
  sections.reserve(to_read);
  for (uint32_t i = 0; i < to_read; ++i) {
    uint8_t h[40];
    if (!buf->Read(table + 40ull * i, sizeof(h), h)) return false;
    if (std::equal(h, h + 8, reinterpret_cast<const uint8_t*>("INIT\0\0\0\0"))) facts->has_init_section = true;
    sections.push_back({Le32(h + 8), Le32(h + 12), Le32(h + 16), Le32(h + 20)});
  }
  facts->headers_end = uint32_t(std::min<uint64_t>(table + 40ull * section_count, 0xFFFFFFFFu));
  if (!ParseSignatureResource(*buf, sections, resource_rva, facts)) return false;
  return ParseCertificateTable(*buf, facts);
}

// Fast path: from an even position outside the CheckSum field, whole words are added up to the
// field or the end of the data. Slow path: single bytes, field bytes counted as zero. With offset
// 0, size 10 and the field at 4, bytes 0 to 3 take the fast path, 4 to 7 go slowly as zeros, and 8
// and 9 are one fast word.
void CPeChecksum::Update(uint64_t offset, const uint8_t* data, size_t size) {
  const uint64_t field_end = checksum_offset_ + 4;
  size_t i = 0;
  while (i < size) {
    uint64_t pos = offset + i;
    bool in_field = pos >= checksum_offset_ && pos < field_end;
    if (pos % 2 == 0 && !in_field) {
      // Whole words up to the CheckSum field or the end of the data, folded once:
      // an end-around-carry sum does not depend on when the carries are folded.
      uint64_t end = offset + size;
      if (checksum_offset_ > pos && checksum_offset_ < end) end = checksum_offset_;
      size_t words = size_t((end - pos) / 2);
      if (words > 0) {
        uint64_t total = sum_;
        const uint8_t* p = data + i;
        for (size_t w = 0; w < words; ++w) total += uint32_t(p[2 * w]) | (uint32_t(p[2 * w + 1]) << 8);
        while (total >> 16) total = (total & 0xFFFF) + (total >> 16);
        sum_ = uint32_t(total);
        i += 2 * words;
        continue;
      }
    }
    uint8_t byte = in_field ? 0 : data[i];
    ++i;
    if (pos % 2 == 0) {
      pending_ = byte;
      continue;
    }
    // The sum stays at most 0xFFFF between words, so one word makes at most 0x1FFFE and one fold
    // suffices. A high byte with no pending low byte pairs with zero.
    sum_ += uint32_t(pending_ < 0 ? 0 : pending_) | (uint32_t(byte) << 8);
    sum_ = (sum_ & 0xFFFF) + (sum_ >> 16);
    pending_ = -1;
  }
}

// A pending low byte is a final word of its own; the file length is then added modulo 2^32.
uint32_t CPeChecksum::Final(uint64_t file_size) const {
  uint32_t sum = sum_;
  if (pending_ >= 0) {  // odd length: the last byte is a word of its own
    sum += uint32_t(pending_);
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  sum = (sum & 0xFFFF) + (sum >> 16);
  return uint32_t(sum + file_size);
}

bool DigestImage(IImageReader& reader, uint64_t file_size, std::vector<DigestRange> ranges,
                 IDigestSink* sink, uint64_t checksum_offset, uint32_t* pe_checksum) {
  // The stable sort keeps ranges with equal offsets in the caller's order, which the skipping
  // below relies on.
  std::stable_sort(ranges.begin(), ranges.end(),
                   [](const DigestRange& a, const DigestRange& b) { return a.offset < b.offset; });
  uint64_t digest_end = file_size;
  for (const auto& r : ranges) {
    // The earliest end offset wins. End ranges are not bounds-checked; every other range must lie
    // in the file.
    if (r.mode == RangeMode::kEnd) {
      digest_end = std::min(digest_end, r.offset);
    } else if (r.offset > file_size || r.length > file_size - r.offset) {
      IMAGE_FAIL("file shorter than the requested range");
    }
  }
  // With a checksum requested, the whole file is read even past the digest end.
  uint64_t read_end = pe_checksum ? file_size : digest_end;
  CPeChecksum checksum(checksum_offset);
  static const uint8_t kZeros[4096] = {};
  std::unique_ptr<uint8_t[]> chunk(new (std::nothrow) uint8_t[kDigestChunkSize]);
  if (!chunk) IMAGE_FAIL("out of memory");
  size_t next = 0;  // first range that may still matter
  // Example for a 1000-byte file with a zero range (88, 4) and an omit range (152, 8): the sink
  // gets bytes 0 to 87, four zeros, bytes 92 to 151, then bytes 160 to 999.
  for (uint64_t start = 0; start < read_end; start += kDigestChunkSize) {
    size_t len = size_t(std::min<uint64_t>(kDigestChunkSize, read_end - start));
    if (!reader.ReadAt(start, chunk.get(), len)) IMAGE_FAIL("read failure");
    if (pe_checksum) checksum.Update(start, chunk.get(), len);
    // Once start passes digest_end, stop is at most start and the chunk only feeds the checksum.
    uint64_t pos = start, stop = std::min(start + len, digest_end);
    while (pos < stop) {
      // `next` only moves forward, so ranges that ended before pos are dropped for good;
      // zero-length ranges are dropped the same way.
      while (next < ranges.size() && ranges[next].mode != RangeMode::kEnd &&
             ranges[next].offset + ranges[next].length <= pos)
        ++next;
      if (next < ranges.size() && ranges[next].mode == RangeMode::kEnd) {
        // End ranges sort among the others; they were folded into digest_end.
        ++next;
        continue;
      }
      // Plain bytes are fed up to the next range's start or the end of the chunk.
      if (next >= ranges.size() || ranges[next].offset > pos) {
        uint64_t until = next < ranges.size() ? std::min(stop, ranges[next].offset) : stop;
        sink->Update(chunk.get() + (pos - start), size_t(until - pos));
        pos = until;
        continue;
      }
      const DigestRange& r = ranges[next];
      uint64_t until = std::min(stop, r.offset + r.length);
      // Zero ranges feed at most 4 KB of zeros per call; omit ranges only move pos.
      if (r.mode == RangeMode::kZero) {
        for (uint64_t left = until - pos; left > 0;) {
          size_t n = size_t(std::min<uint64_t>(left, sizeof(kZeros)));
          sink->Update(kZeros, n);
          left -= n;
        }
      }
      pos = until;
    }
  }
  if (pe_checksum) *pe_checksum = checksum.Final(file_size);
  return true;
}

}  // namespace norvale
