// amzlpack <input> <output>: packs a file into an "amzl" container, version 1:
// header, LZMA properties 0x5D with a 64 MiB dictionary, raw LZMA1 stream and
// the MD5 of the input. The result is decoded again before it is written.
#include <lzma.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "LzmaDec.h"
#include "common/md5.h"

namespace {

constexpr uint32_t kMagic = 0x6C7A6D61;  // "amzl"
constexpr uint32_t kVersion = 1;
constexpr uint32_t kLc = 3, kLp = 0, kPb = 2;
constexpr uint32_t kDictionary = 64u << 20;
constexpr size_t kHeaderSize = 32;
constexpr size_t kPropsSize = 5;

void PutLe32(std::vector<uint8_t>* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

bool ReadFile(const char* path, std::vector<uint8_t>* data) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  data->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool WriteFile(const char* path, const std::vector<uint8_t>& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(out.flush());
}

// Raw LZMA1 stream of `input`. The encoder's own dictionary never needs to be
// larger than the input: a stream made with a smaller window decodes the same
// under the 64 MiB the properties announce, and encoding stays cheap.
bool EncodeRaw(const std::vector<uint8_t>& input, std::vector<uint8_t>* stream) {
  lzma_options_lzma options;
  if (lzma_lzma_preset(&options, 9 | LZMA_PRESET_EXTREME)) return false;
  uint32_t dict = LZMA_DICT_SIZE_MIN;
  while (dict < input.size() && dict < kDictionary) dict <<= 1;
  options.dict_size = dict;
  options.lc = kLc;
  options.lp = kLp;
  options.pb = kPb;
  lzma_filter filters[] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  lzma_stream strm = LZMA_STREAM_INIT;
  if (lzma_raw_encoder(&strm, filters) != LZMA_OK) return false;
  stream->resize(input.size() + input.size() / 2 + 4096);
  strm.next_in = input.data();
  strm.avail_in = input.size();
  strm.next_out = stream->data();
  strm.avail_out = stream->size();
  lzma_ret ret = lzma_code(&strm, LZMA_FINISH);
  const size_t produced = stream->size() - strm.avail_out;
  lzma_end(&strm);
  if (ret != LZMA_STREAM_END) return false;
  stream->resize(produced);
  return true;
}

void* SdkAlloc(ISzAllocPtr, size_t size) { return std::malloc(size); }
void SdkFree(ISzAllocPtr, void* p) { std::free(p); }

// Decodes the packed stream with the LZMA SDK exactly as the installer does.
bool DecodesBack(const std::vector<uint8_t>& container, const std::vector<uint8_t>& input) {
  const ISzAlloc alloc = {SdkAlloc, SdkFree};
  std::vector<uint8_t> decoded(input.size());
  SizeT dest_len = decoded.size();
  SizeT src_len = container.size() - kHeaderSize - kPropsSize;
  ELzmaStatus status;
  SRes res = LzmaDecode(decoded.data(), &dest_len, container.data() + kHeaderSize + kPropsSize,
                        &src_len, container.data() + kHeaderSize, kPropsSize, LZMA_FINISH_ANY,
                        &status, &alloc);
  return res == SZ_OK && dest_len == input.size() && decoded == input;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: amzlpack <input> <output>\n");
    return 2;
  }
  std::vector<uint8_t> input;
  if (!ReadFile(argv[1], &input)) {
    std::fprintf(stderr, "amzlpack: cannot read %s\n", argv[1]);
    return 1;
  }
  // The decoder refuses a decoded size of 0, and the size field has 32 bits.
  if (input.empty() || input.size() > 0xFFFFFFFFu) {
    std::fprintf(stderr, "amzlpack: %s is empty or too large\n", argv[1]);
    return 1;
  }
  std::vector<uint8_t> stream;
  if (!EncodeRaw(input, &stream)) {
    std::fprintf(stderr, "amzlpack: the LZMA encoder failed\n");
    return 1;
  }

  std::vector<uint8_t> container;
  container.reserve(kHeaderSize + kPropsSize + stream.size());
  PutLe32(&container, kMagic);
  PutLe32(&container, kVersion);
  PutLe32(&container, static_cast<uint32_t>(input.size()));
  PutLe32(&container, static_cast<uint32_t>(kPropsSize + stream.size()));
  uint8_t digest[16];
  norvale::Md5::Digest(input.data(), input.size(), digest);
  container.insert(container.end(), digest, digest + 16);
  container.push_back(static_cast<uint8_t>((kPb * 5 + kLp) * 9 + kLc));
  PutLe32(&container, kDictionary);
  container.insert(container.end(), stream.begin(), stream.end());

  if (!DecodesBack(container, input)) {
    std::fprintf(stderr, "amzlpack: the packed stream does not decode to the input\n");
    return 1;
  }
  if (!WriteFile(argv[2], container)) {
    std::fprintf(stderr, "amzlpack: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
