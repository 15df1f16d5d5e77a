// Range digests against the same bytes rearranged by hand, the PE checksum
// against an independent sum, and the parser's answers to malformed headers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "common/md5.h"
#include "image_test_util.h"
#include "payload/image/VXImageHlp.h"
#include "payload/image/image_last_error.h"
#include "payload/image/image_verify.h"
#include "support/test_paths.h"

namespace norvale {
namespace {

// This sink feeds every byte DigestImage streams into MD5. Hex finalises the digest, so each sink
// is read only once and every case builds a fresh one.
class CMd5Sink final : public IDigestSink {
 public:
  void Update(const void* data, size_t size) override { md5.Update(data, size); }
  std::string Hex() {
    uint8_t d[16];
    md5.Final(d);
    return Md5::ToHex(d);
  }
  Md5 md5;
};

// This is the one-shot MD5 of a stream built by hand, to compare with the digest of the stream
// DigestImage produced.
std::string Md5Of(const std::vector<uint8_t>& bytes) {
  uint8_t d[16];
  Md5::Digest(bytes.data(), bytes.size(), d);
  return Md5::ToHex(d);
}

// Each case pairs its ranges with the exact stream DigestImage must produce, built by editing a
// copy of the file. Equal MD5s mean equal byte streams.
TEST(ImageDigest, RangesAgainstHandMadeStreams) {
  std::vector<uint8_t> file(100000);
  // The bytes vary with their position, so a wrong offset changes the digest. For example, i = 600
  // gives (7800 + 1) & 255 = 121.
  for (size_t i = 0; i < file.size(); ++i) file[i] = uint8_t(i * 13 + (i >> 9));
  auto zeroed = [&](size_t at, size_t n) {
    auto v = file;
    std::fill_n(v.begin() + long(at), n, 0);
    return v;
  };
  auto without = [&](std::vector<uint8_t> v, size_t at, size_t n) {
    v.erase(v.begin() + long(at), v.begin() + long(at + n));
    return v;
  };
  auto head = [&](std::vector<uint8_t> v, size_t n) {
    v.resize(n);
    return v;
  };
  // In the cases below, 32760 + 20 reaches 32780 and so straddles 32768. The out-of-order case
  // ends at 50000, then drops 4 omitted bytes, which leaves 49996. In the overlap case the omit
  // covers 1000 to 1100, so only 1100 to 1150 of the zeroed range remains.
  struct Case {
    const char* what;
    std::vector<DigestRange> ranges;
    std::vector<uint8_t> expected_stream;
  } cases[] = {
      {"no ranges", {}, file},
      {"zeroed at the start", {{0, 10, RangeMode::kZero}}, zeroed(0, 10)},
      {"zeroed across the 32 KB chunk edge", {{32760, 20, RangeMode::kZero}}, zeroed(32760, 20)},
      {"omitted across the chunk edge", {{32760, 20, RangeMode::kOmit}}, without(file, 32760, 20)},
      {"end inside the second chunk", {{40000, 0, RangeMode::kEnd}}, head(file, 40000)},
      {"ranges given out of order",
       {{50000, 0, RangeMode::kEnd}, {30000, 4, RangeMode::kOmit}, {100, 8, RangeMode::kZero}},
       head(without(zeroed(100, 8), 30000, 4), 49996)},
      {"overlap: the earlier range wins",
       {{1000, 100, RangeMode::kOmit}, {1050, 100, RangeMode::kZero}},
       [&] {
         // The zeroing is done first because erasing 1000 to 1100 would shift the later offsets.
         auto v = zeroed(1100, 50);
         return without(v, 1000, 100);
       }()},
      {"zeroed up to the end of the file", {{99990, 10, RangeMode::kZero}}, zeroed(99990, 10)},
  };
  for (const auto& c : cases) {
    CMemoryImageReader reader(file.data(), file.size());
    CMd5Sink sink;
    // No checksum offset or checksum output is given, so only the range handling is tested here.
    ASSERT_TRUE(DigestImage(reader, file.size(), c.ranges, &sink, 0, nullptr)) << c.what;
    EXPECT_EQ(sink.Hex(), Md5Of(c.expected_stream)) << c.what;
  }
  CMemoryImageReader reader(file.data(), file.size());
  CMd5Sink sink;
  // The range starts at 99995 and runs 10 bytes, ending at 100005, past the 100000-byte file. The
  // whole digest is then refused.
  EXPECT_FALSE(DigestImage(reader, file.size(), {{99995, 10, RangeMode::kZero}}, &sink, 0, nullptr))
      << "a range past the end of the file";
}

TEST(ImageDigest, PeChecksumMatchesAnIndependentSum) {
  std::vector<uint8_t> image = ReadAll(test::BinFile(L"image_fixture.dll"));
  ASSERT_GT(image.size(), 1024u);
  // The checksum field's offset comes from the parsed fixture, and both the digest and the
  // independent sum are told to treat it the same way.
  uint32_t at = FactsOf(image).checksum_offset;
  for (size_t extra : {0u, 1u, 2u, 3u, 70001u}) {  // odd lengths end on half a word
    std::vector<uint8_t> v = image;
    // The appended bytes differ from one another (0xF7, 0xF6, ...), so a tail that is dropped or
    // misaligned changes the sum.
    for (size_t i = 0; i < extra; ++i) v.push_back(uint8_t(0xF7 ^ i));
    CMemoryImageReader reader(v.data(), v.size());
    CMd5Sink sink;
    uint32_t checksum = 0;
    ASSERT_TRUE(DigestImage(reader, v.size(), {}, &sink, at, &checksum));
    EXPECT_EQ(checksum, IndependentPeChecksum(v, at)) << "extra " << extra;
  }
}

// Drivers rewrite their stub header after signing; only they get it left out.
TEST(ImageDigest, StubHeaderIsZeroedOnlyForSignedDrivers) {
  // Only the first row has every fact true; each later row turns off exactly one of them. The
  // expected range count is 5 with the stub zeroed and 4 otherwise, so the stub is the only extra
  // range.
  struct Case {
    bool pe32, native, stub, init, zeroed;
  } cases[] = {
      {true, true, true, true, true},
      {false, true, true, true, false},  // PE32+
      {true, false, true, true, false},  // not the native subsystem
      {true, true, false, true, false},  // no stub header
      {true, true, true, false, false},  // no INIT section
  };
  for (const auto& c : cases) {
    ImageFacts facts;
    // BlockDigestRanges works from these facts alone, so fixed offsets and a 0x10000 file size are
    // enough without an image.
    facts.checksum_offset = 0x1D8;
    facts.cert_dir_offset = 0x218;
    facts.pe32 = c.pe32;
    facts.native_subsystem = c.native;
    facts.has_stub_header = c.stub;
    facts.has_init_section = c.init;
    auto ranges = BlockDigestRanges(facts, 0x10000);
    bool zeroed = false;
    for (const auto& r : ranges)
      if (r.offset == kStubHeaderOffset && r.length == kStubHeaderSize && r.mode == RangeMode::kZero) zeroed = true;
    EXPECT_EQ(zeroed, c.zeroed) << c.pe32 << c.native << c.stub << c.init;
    EXPECT_EQ(ranges.size(), c.zeroed ? 5u : 4u);
  }
}

// These write little-endian values: Put32(v, at, 0x11223344) stores the bytes 44 33 22 11.
void Put16(std::vector<uint8_t>* v, size_t at, uint16_t x) {
  (*v)[at] = uint8_t(x);
  (*v)[at + 1] = uint8_t(x >> 8);
}
void Put32(std::vector<uint8_t>* v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) (*v)[at + i] = uint8_t(x >> (8 * i));
}

// Each case edits a fresh copy of a signed image. It then expects either a successful parse or the
// exact failure text recorded for the last error.
TEST(ImageParse, MalformedHeaders) {
  const std::vector<uint8_t> signed_image = ReadAll(test::BinFile(L"imgsig_cert2.dll"));
  ASSERT_GT(signed_image.size(), 1024u);
  // The fixture must have one certificate entry and resource data so that the cases below have
  // something to break.
  const ImageFacts good = FactsOf(signed_image);
  ASSERT_EQ(good.certificates.size(), 1u);
  ASSERT_TRUE(good.has_resource);
  const uint32_t pe = good.pe_offset;
  using Edit = std::function<void(std::vector<uint8_t>*)>;
  struct Case {
    const char* what;
    Edit edit;
    const char* failure;  // null: parses
  } cases[] = {
      {"intact", [](std::vector<uint8_t>*) {}, nullptr},
      {"no MZ", [](std::vector<uint8_t>* v) { (*v)[0] = 'N'; }, "not an MZ/PE file"},
      {"PE offset zero", [](std::vector<uint8_t>* v) { Put32(v, 0x3C, 0); }, "not an MZ/PE file"},
      {"PE offset past the end", [](std::vector<uint8_t>* v) { Put32(v, 0x3C, 0x7FFFFF00); },
       "file shorter than the requested range"},
      {"PE signature broken", [pe](std::vector<uint8_t>* v) { (*v)[pe + 1] = 'X'; }, "not an MZ/PE file"},
      {"ROM image magic", [pe](std::vector<uint8_t>* v) { Put16(v, pe + 24, 0x107); },
       "unsupported optional-header magic"},
      {"optional header without the certificate entry", [pe](std::vector<uint8_t>* v) { Put16(v, pe + 20, 120); },
       "optional header too short for the data directories"},
      {"certificate table past the end", [&](std::vector<uint8_t>* v) { Put32(v, good.cert_dir_offset, 0x7FFFFFF0); },
       "certificate table outside the file"},
      {"table shorter than its entry", [&](std::vector<uint8_t>* v) {
         // The directory now claims 8 bytes fewer than the entries in the table add up to.
         Put32(v, good.cert_dir_offset + 4, good.cert_table_size - 8); },
       "certificate table does not match the directory"},
      {"table longer than its entry", [&](std::vector<uint8_t>* v) {
         // Eight zero bytes are appended so that the longer size still lies inside the file.
         v->resize(v->size() + 8, 0);
         Put32(v, good.cert_dir_offset + 4, good.cert_table_size + 8); },
       "certificate table does not match the directory"},
      {"entry shorter than its header", [&](std::vector<uint8_t>* v) { Put32(v, good.certificates[0].offset, 4); },
       "certificate table does not match the directory"},
      {"257 entries", [&](std::vector<uint8_t>* v) {
         // 257 entries are appended at the old end of the file. Each has an 8-byte header giving
         // length 8, revision 0x0200 and type 2, and the directory is pointed at them.
         size_t table = v->size();
         for (int i = 0; i < 257; ++i) {
           v->insert(v->end(), 8, 0);
           Put32(v, v->size() - 8, 8);
           Put16(v, v->size() - 4, 0x0200);
           Put16(v, v->size() - 2, 2);
         }
         Put32(v, good.cert_dir_offset, uint32_t(table));
         Put32(v, good.cert_dir_offset + 4, 257 * 8); },
       "more than 256 signature entries"},
      {"resource data whose file offset passes 4 GB", [&](std::vector<uint8_t>* v) {
         // The section moves to address 0x10 (the directory entry follows it)
         // and claims 4 GB of raw data; the data entry points so far into it
         // that its file offset plus its place would wrap round to byte 0x40.
         const size_t table = pe + 24 + (*v)[pe + 20] + ((*v)[pe + 21] << 8);
         // This finds the section header whose raw-data pointer, at +20, is the resource section's
         // file offset. Section headers are 40 bytes and follow the optional header.
         size_t header = 0;
         for (size_t i = 0; i < size_t((*v)[pe + 6] | ((*v)[pe + 7] << 8)); ++i) {
           size_t h = table + 40 * i;
           uint32_t raw = uint32_t((*v)[h + 20] | ((*v)[h + 21] << 8) | ((*v)[h + 22] << 16) |
                                   (uint32_t((*v)[h + 23]) << 24));
           if (raw == good.resource_section_offset) header = h;
         }
         ASSERT_NE(header, 0u);
         uint32_t va = uint32_t((*v)[header + 12] | ((*v)[header + 13] << 8) | ((*v)[header + 14] << 16) |
                                (uint32_t((*v)[header + 15]) << 24));
         // This is the resource data's RVA: the section's address at +12 plus the data's offset
         // within the section. Together with the signature size, it forms the 8-byte data entry
         // searched for below.
         uint32_t rva = va + (good.resource_offset - good.resource_section_offset);
         uint8_t entry[8];
         for (int i = 0; i < 4; ++i) {
           entry[i] = uint8_t(rva >> (8 * i));
           entry[4 + i] = uint8_t(kResourceSignatureSize >> (8 * i));
         }
         auto at = std::search(v->begin() + long(good.resource_section_offset), v->end(), entry, entry + 8);
         ASSERT_NE(at, v->end());
         const uint32_t moved = 0x10;
         // Data directory entry 2, the resource directory, follows the 96-byte (PE32) or 112-byte
         // (PE32+) fixed part of the optional header.
         const size_t directory = pe + 24 + (good.pe32 ? 96 : 112) + 2 * 8;
         const uint32_t directory_rva =
             uint32_t((*v)[directory] | ((*v)[directory + 1] << 8) | ((*v)[directory + 2] << 16) |
                      (uint32_t((*v)[directory + 3]) << 24));
         Put32(v, directory, moved + (directory_rva - va));
         Put32(v, header + 12, moved);
         Put32(v, header + 16, 0xFFFFFFFFu);
         // For example, with a raw offset of 0x400 the entry's RVA becomes 0xFFFFFC50. Its offset
         // into the section is 0xFFFFFC40, and adding 0x400 gives 0x100000040, which is 0x40 in 32
         // bits. The expected text means that offset was not allowed to wrap.
         Put32(v, size_t(at - v->begin()), moved - good.resource_section_offset + 0x40);
       },
       "file shorter than the requested range"},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> v = signed_image;
    c.edit(&v);
    CMemoryImageReader reader(v.data(), v.size());
    ImageFacts facts;
    // The error is cleared before each parse, so the text compared below can only come from this
    // case.
    ClearImageLastError();
    bool parsed = ParseImage(reader, &facts);
    EXPECT_EQ(parsed, c.failure == nullptr) << c.what;
    if (c.failure) {
      EXPECT_STREQ(GetImageLastError().text, c.failure) << c.what;
    }
  }
}

}  // namespace
}  // namespace norvale
