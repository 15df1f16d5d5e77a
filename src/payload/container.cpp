// Reading and checking "amzl" containers: header checks, the one-call LZMA
// decode into a buffer of the announced size, and the MD5 comparison.
#include "payload/container.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "LzmaDec.h"
#include "common/md5.h"

namespace norvale {
namespace {

uint32_t ReadLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

ContainerHeader ReadHeader(const uint8_t* p) {
  ContainerHeader h;
  h.magic = ReadLe32(p);
  h.version = ReadLe32(p + 4);
  h.decoded_size = ReadLe32(p + 8);
  h.payload_size = ReadLe32(p + 12);
  std::memcpy(h.digest, p + 16, sizeof(h.digest));
  return h;
}

void* LzmaAlloc(ISzAllocPtr, size_t size) { return std::malloc(size); }
void LzmaFree(ISzAllocPtr, void* address) { std::free(address); }
const ISzAlloc kLzmaAllocator = {LzmaAlloc, LzmaFree};

}  // namespace

bool StartsWithContainerMagic(const void* data, size_t size) {
  return data != nullptr && size >= 4 && ReadLe32(static_cast<const uint8_t*>(data)) == kContainerMagic;
}

int IsContainer(const void* data, size_t size) {
  if (data == nullptr || size < kContainerHeaderSize || !StartsWithContainerMagic(data, size))
    return kContainerNotContainer;
  if (ReadHeader(static_cast<const uint8_t*>(data)).version > kContainerMaxVersion)
    return kContainerNewerVersion;
  return kContainerWritten;
}

int DecodeContainer(const void* data, size_t size, std::unique_ptr<uint8_t[]>* out,
                    size_t* out_size) {
  out->reset();
  *out_size = 0;
  if (data == nullptr) return kContainerNoBuffer;
  int check = IsContainer(data, size);
  if (check != kContainerWritten) return check;
  const uint8_t* block = static_cast<const uint8_t*>(data);
  const ContainerHeader header = ReadHeader(block);
  if (static_cast<uint64_t>(header.payload_size) + kContainerHeaderSize != size)
    return kContainerSizeMismatch;
  if (header.decoded_size == 0) return kContainerNoBuffer;
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[header.decoded_size]);
  if (!buffer) return kContainerNoBuffer;

  // A payload too short for the property bytes leaves the decoder to refuse
  // the properties, so such a block counts as a decoder error.
  const uint8_t* props = block + kContainerHeaderSize;
  const size_t props_size = header.payload_size < kContainerPropsSize ? header.payload_size
                                                                       : kContainerPropsSize;
  SizeT dest_len = header.decoded_size;
  SizeT src_len = header.payload_size - props_size;
  ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
  // Finishing at the decoded size accepts streams with and without an end
  // marker; a stream that ends early at its marker shows up as a short length.
  SRes res = LzmaDecode(buffer.get(), &dest_len, props + props_size, &src_len, props,
                        static_cast<unsigned>(props_size), LZMA_FINISH_ANY, &status,
                        &kLzmaAllocator);
  if (res != SZ_OK) return kContainerDecoderError;
  if (dest_len != header.decoded_size) return kContainerLengthMismatch;

  uint8_t digest[16];
  Md5::Digest(buffer.get(), dest_len, digest);
  if (std::memcmp(digest, header.digest, sizeof(digest)) != 0) return kContainerDigestMismatch;

  *out = std::move(buffer);
  *out_size = dest_len;
  return kContainerWritten;
}

}  // namespace norvale
