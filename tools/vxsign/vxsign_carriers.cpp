// The three carriers, hashed with the verifier's own range lists so that the
// signer and the verifier cannot disagree about what is covered.
#include "vxsign_carriers.h"

#include <cstdio>
#include <cstring>

#include "common/md5.h"
#include "payload/image/VXCheckCertificate.h"
#include "payload/image/VXImageHlp.h"
#include "payload/image/image_last_error.h"
#include "payload/image/image_verify.h"
#include "payload/image/sha256.h"
#include "vxsign_keys.h"

namespace vxsign {
namespace {

using norvale::ImageFacts;

// Put16, Put32 and Put64 store values little-endian one byte at a time, so the result does not
// depend on the host's byte order. For example, Put16(p, 0x1234) writes 0x34 and then 0x12.
void Put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void Put64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = uint8_t(v >> (8 * i));
}

// Each call builds a fresh reader over the current bytes. The signers call it again after every
// insertion because the table and checksum offsets in ImageFacts shift. On failure it prints the
// parser's recorded unit, line and text.
bool Parse(const std::vector<uint8_t>& image, ImageFacts* facts) {
  norvale::CMemoryImageReader reader(image.data(), image.size());
  if (norvale::ParseImage(reader, facts)) return true;
  auto error = norvale::GetImageLastError();
  std::fprintf(stderr, "vxsign: not a signable image (%s:%d %s)\n", error.unit, error.line, error.text);
  return false;
}

// Adapts the IDigestSink interface so DigestImage streams the covered ranges into SHA-256. The
// caller finalises `sha` itself once DigestImage returns.
class CSha256Sink final : public norvale::IDigestSink {
 public:
  void Update(const void* data, size_t size) override { sha.Update(data, size); }
  norvale::Sha256 sha;
};

class CMd5Sink final : public norvale::IDigestSink {
 public:
  void Update(const void* data, size_t size) override { md5.Update(data, size); }
  norvale::Md5 md5;
};

// Appends a type-length-value record whose length field counts the 4-byte header plus the value.
// An 8-byte value gives a length of 12.
void AddRecord(std::vector<uint8_t>* records, uint16_t type, const void* value, size_t size) {
  size_t at = records->size();
  records->resize(at + 4 + size);
  Put16(records->data() + at, type);
  Put16(records->data() + at + 2, uint16_t(4 + size));
  std::memcpy(records->data() + at + 4, value, size);
}

// Widens each byte to a UTF-16LE unit, turns bytes of 0x80 and above into '?', and ends with a
// two-byte terminator. "test" becomes 10 bytes, so its record length is 14.
void AddString(std::vector<uint8_t>* records, uint16_t type, const std::string& text) {
  std::vector<uint8_t> wide;
  for (unsigned char c : text) {  // ASCII only: names and labels
    wide.push_back(c < 0x80 ? c : '?');
    wide.push_back(0);
  }
  wide.push_back(0);
  wide.push_back(0);
  AddRecord(records, type, wide.data(), wide.size());
}

}  // namespace

// CPeChecksum gets the checksum field's offset and the file size, and the result is stored at that
// same offset. Every signer calls this last, because any earlier write would change the sum.
bool UpdateChecksum(std::vector<uint8_t>* image) {
  ImageFacts facts;
  if (!Parse(*image, &facts)) return false;
  norvale::CPeChecksum checksum(facts.checksum_offset);
  checksum.Update(0, image->data(), image->size());
  Put32(image->data() + facts.checksum_offset, checksum.Final(image->size()));
  return true;
}

bool SignBlock(std::vector<uint8_t>* image, EVP_PKEY* key, uint16_t key_id) {
  ImageFacts facts;
  if (!Parse(*image, &facts)) return false;
  // Only an existing table has to end the file, so inserting the block in front of it just moves
  // the table down.
  if (facts.cert_table_size && uint64_t(facts.cert_table_offset) + facts.cert_table_size != image->size()) {
    std::fprintf(stderr, "vxsign: the certificate table does not end the file\n");
    return false;
  }
  // This is where the table starts, or the file end when there is no table.
  size_t at = image->size() - facts.cert_table_size;
  uint8_t block[norvale::kSignatureBlockSize] = {};
  std::memcpy(block, "olWc", 4);
  std::memcpy(block + 4, "Norvale Vanta Security image signature", 38);
  // The block is hashed with identifier 1 at offset 132. key_id replaces it only after signing.
  Put16(block + 132, 1);
  std::memcpy(block + 660, "=82b", 4);
  image->insert(image->begin() + long(at), block, block + sizeof(block));
  // The table moved by the block's size, so its directory offset moves with it. Without a table
  // there is nothing to adjust.
  if (facts.cert_table_size) Put32(image->data() + facts.cert_dir_offset, facts.cert_table_offset + sizeof(block));
  if (!Parse(*image, &facts)) return false;

  uint64_t block_end = at + sizeof(block);
  norvale::CMemoryImageReader reader(image->data(), image->size());
  CSha256Sink sink;
  if (!norvale::DigestImage(reader, image->size(), norvale::BlockDigestRanges(facts, block_end), &sink,
                            facts.checksum_offset, nullptr))
    return false;
  // The signed message is the 15-byte prefix followed by the 32-byte SHA-256. It is passed to
  // SignRaw, which adds no DigestInfo.
  uint8_t message[15 + 32];
  std::memcpy(message, norvale::kBlockDigestPrefix, 15);
  sink.sha.Final(message + 15);
  std::vector<uint8_t> signature;
  // A key of the wrong size gives a signature whose length differs from kSignatureBlockSigSize,
  // and that is rejected.
  if (!SignRaw(key, message, sizeof(message), &signature) || signature.size() != norvale::kSignatureBlockSigSize) {
    std::fprintf(stderr, "vxsign: the block key must be a 4096-bit RSA key\n");
    return false;
  }
  // The signature slot was still zero while the digest ran.
  std::memcpy(image->data() + at + norvale::kSignatureBlockSigOffset, signature.data(), signature.size());
  // The identifier is covered by the digest; a test block gets its other value after signing.
  Put16(image->data() + at + 132, key_id);
  return UpdateChecksum(image);
}

bool SignCertificate(std::vector<uint8_t>* image, EVP_PKEY* key, uint16_t signature_type, uint64_t expiry,
                     const std::string& file_name) {
  ImageFacts facts;
  if (!Parse(*image, &facts)) return false;
  // New entries go at the start of the existing table, or at the file end when the table is empty.
  uint32_t table = facts.cert_table_size ? facts.cert_table_offset : uint32_t(image->size());
  if (uint64_t(table) + facts.cert_table_size != image->size()) {
    std::fprintf(stderr, "vxsign: the certificate table does not end the file\n");
    return false;
  }
  size_t signature_size = size_t(EVP_PKEY_get_size(key));
  std::vector<uint8_t> records;
  AddString(&records, 4, "Norvale Vanta Security");
  AddString(&records, 5, "Norvale");
  AddString(&records, 6, file_name);
  AddString(&records, 7, signature_type == 1 ? "test" : "release");
  uint8_t value[8];
  Put64(value, 1);  // record format version
  AddRecord(&records, 8, value, sizeof(value));
  if (expiry) {
    Put64(value, expiry);
    AddRecord(&records, 9, value, sizeof(value));
  }
  // The entry length is a 12-byte header plus the signature plus the records.
  uint32_t length = uint32_t(12 + signature_size + records.size());
  // If the length is already a multiple of 8, a 5-byte record is added so the entry ends with
  // padding. For example, 296 becomes 301, which aligns to 304.
  if (length % 8 == 0) {  // keep the alignment padding in use: a skipped record of one byte
    const uint8_t one = 0;
    AddRecord(&records, 0x10, &one, 1);
    length += 5;
  }
  uint32_t aligned = (length + 7u) & ~7u;
  size_t entry = image->size();
  // Zero-filling leaves both the padding and the signature slot zeroed while the image is
  // digested.
  image->resize(entry + aligned, 0);
  uint8_t* p = image->data() + entry;
  Put32(p, length);
  Put16(p + 4, norvale::kPrivateCertificateRevision);
  Put16(p + 6, norvale::kPrivateCertificateType);
  Put16(p + 8, signature_type);
  // This field holds the signature size plus 4.
  Put16(p + 10, uint16_t(signature_size + 4));
  std::memcpy(p + 12 + signature_size, records.data(), records.size());
  Put32(image->data() + facts.cert_dir_offset, table);
  // The directory now spans the old table plus this aligned entry.
  Put32(image->data() + facts.cert_dir_offset + 4, facts.cert_table_size + aligned);
  if (!Parse(*image, &facts)) return false;

  norvale::CMemoryImageReader reader(image->data(), image->size());
  CMd5Sink sink;
  if (!norvale::DigestImage(reader, image->size(), norvale::CertificateDigestRanges(facts), &sink,
                            facts.checksum_offset, nullptr))
    return false;
  // MD5 covers the image ranges first, then the record bytes, in that order.
  sink.md5.Update(records.data(), records.size());
  uint8_t digest[16];
  sink.md5.Final(digest);
  std::vector<uint8_t> signature;
  if (!SignRaw(key, digest, sizeof(digest), &signature) || signature.size() != signature_size) return false;
  // The signature goes into the slot right after the 12-byte header.
  std::memcpy(image->data() + entry + 12, signature.data(), signature.size());
  return UpdateChecksum(image);
}

bool SignResource(std::vector<uint8_t>* image, EVP_PKEY* key) {
  ImageFacts facts;
  if (!Parse(*image, &facts)) return false;
  if (!facts.has_resource) {
    std::fprintf(stderr, "vxsign: the image has no 128-byte RCDATA 864 resource to fill\n");
    return false;
  }
  norvale::CMemoryImageReader reader(image->data(), image->size());
  CMd5Sink sink;
  if (!norvale::DigestImage(reader, image->size(), norvale::ResourceDigestRanges(facts), &sink,
                            facts.checksum_offset, nullptr))
    return false;
  uint8_t digest[16];
  sink.md5.Final(digest);
  std::vector<uint8_t> signature;
  if (!SignRaw(key, digest, sizeof(digest), &signature) || signature.size() != norvale::kResourceSignatureSize) {
    std::fprintf(stderr, "vxsign: the resource key must be a 1024-bit RSA key\n");
    return false;
  }
  // The 128-byte resource must not overlap the 4-byte checksum field, because UpdateChecksum
  // rewrites that field afterwards. With the checksum at 0x158 and the resource at 0x100, 0x100 <
  // 0x15C and 0x180 > 0x158, so the image is rejected.
  if (facts.resource_offset < facts.checksum_offset + 4 && facts.resource_offset + 128 > facts.checksum_offset) {
    std::fprintf(stderr, "vxsign: the resource overlaps the headers\n");
    return false;
  }
  std::memcpy(image->data() + facts.resource_offset, signature.data(), signature.size());
  return UpdateChecksum(image);
}

}  // namespace vxsign
