// The three carriers as signed by the build, and what each kind of tampering
// does to the verdict, through the installer's own entry points under Wine.
#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "common/reg_key.h"
#include "image_test_util.h"
#include "payload/image/VXCheckCertificate.h"
#include "payload/image/image_keys.h"
#include "payload/image/image_last_error.h"
#include "payload/image/image_signature.h"
#include "payload/image/image_verify.h"
#include "payload/image/machine_authorization_win.h"
#include "support/test_paths.h"

namespace norvale {
namespace {

using Tamper = std::function<void(std::vector<uint8_t>*)>;

// FactsOf parses the bytes anew on every call, so a tamper must read the facts it needs before
// changing the layout.
const ImageFacts Facts(const std::vector<uint8_t>& image) { return FactsOf(image); }

// A byte of the first section's contents (raw data is 512-aligned after the headers).
uint32_t FirstSectionByte(const std::vector<uint8_t>& image) {
  // Rounds headers_end up to a multiple of 0x200 and adds 0x10. For example, headers_end 0x2A8
  // gives 0x400 + 0x10 = 0x410.
  return ((Facts(image).headers_end + 0x1FFu) & ~0x1FFu) + 0x10;
}

// Returns the first entry of the private type. When there is none, it records a non-fatal failure
// and returns a default entry, so the case continues.
CertificateEntry PrivateEntry(const ImageFacts& facts) {
  for (const auto& e : facts.certificates)
    if (e.type == kPrivateCertificateType) return e;
  ADD_FAILURE() << "no private entry";
  return CertificateEntry();
}

// Little-endian store; the caller must keep at+4 within the image.
void Put32(std::vector<uint8_t>* image, uint32_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*image)[at + i] = uint8_t(v >> (8 * i));
}

// One scenario: a fixture, an optional authorization record, an optional change to the bytes, and
// the expected outcome.
struct Case {
  const char* what;
  const wchar_t* file;
  const char* authorization;  // expiration of an authorization for this machine, or null
  Tamper tamper;
  // Whether VerifyImageSignature returns true; verdict and kind are checked only when it does.
  bool ok;
  int verdict;
  int kind;
};

class ImageSignatureTest : public ::testing::Test {
 protected:
  // Removes the registry record so that a failing case cannot leave an authorization behind for
  // later tests.
  void TearDown() override { RemoveMachineAuthorization(); }

  // Writes the possibly changed image to one fixed file, then checks it through three entry points
  // and expects all of them to agree.
  void Run(const Case& c) {
    SCOPED_TRACE(c.what);
    // Clears any earlier record before issuing this case's record, so only c.authorization is in
    // effect.
    RemoveMachineAuthorization();
    if (c.authorization) IssueMachineAuthorization(c.authorization);
    std::vector<uint8_t> image = ReadAll(test::BinFile(c.file));
    ASSERT_GT(image.size(), 1024u) << "fixture missing";
    if (c.tamper) c.tamper(&image);
    std::wstring path = test::BinFile(L"tampered.dll");
    ASSERT_TRUE(WriteAll(path, image));
    alignas(8) uint8_t buffer[kImageWorkBufferSize];
    ImageSignatureResult result;
    result.buffer = buffer;
    result.buffer_size = sizeof(buffer);
    int verdict = -1;
    EXPECT_EQ(VerifyImageSignature(path.c_str(), &result, &verdict), c.ok);
    if (c.ok) {
      EXPECT_EQ(verdict, c.verdict);
      EXPECT_EQ(result.kind, c.kind);
    } else {
      // On failure, the status is the only result field checked.
      EXPECT_EQ(result.status, uint32_t(kImageStatusUnreadable));
    }
    // Seeding kind with 123 proves that CheckImageSignature always writes kind, including
    // kImageKindNone when it returns false.
    int kind = 123;
    // CheckImageSignature counts only the expired and valid verdicts.
    bool counted = c.ok && (c.verdict == kImageVerdictExpired || c.verdict == kImageVerdictValid);
    EXPECT_EQ(CheckImageSignature(path.c_str(), &kind), counted);
    EXPECT_EQ(kind, counted ? c.kind : kImageKindNone);
    // IsImageSignatureAcceptable also rejects resource-kind signatures that CheckImageSignature
    // counts.
    EXPECT_EQ(IsImageSignatureAcceptable(path.c_str()), counted && c.kind != kImageKindResource);
    DeleteFileW(path.c_str());
  }
};

// These expiration strings are passed to IssueMachineAuthorization; kFuture lies after the test
// clock and kPast before it.
constexpr const char* kFuture = "2099-12-31 23:59:59";
constexpr const char* kPast = "2001-02-03 04:05:06";

// Each fixture unchanged. Every case expects the call to succeed, with the verdict and kind fixed
// for that carrier.
TEST_F(ImageSignatureTest, EachCarrierAsSigned) {
  const Case cases[] = {
      {"appended block", L"imgsig_block.dll", nullptr, nullptr, true, 3, kImageKindBlock},
      {"production entry, type 2", L"imgsig_cert2.dll", nullptr, nullptr, true, 3, kImageKindEntry},
      {"production entry, type 3", L"imgsig_cert3.dll", nullptr, nullptr, true, 3, kImageKindEntryAlt},
      {"production entry, expired", L"imgsig_cert2_expired.dll", nullptr, nullptr, true, 2, kImageKindEntry},
      {"production entry, expiry ahead", L"imgsig_cert2_future.dll", nullptr, nullptr, true, 3, kImageKindEntry},
      {"resource signature", L"imgsig_resource.dll", nullptr, nullptr, true, 3, kImageKindResource},
      {"certificate table appended after the block", L"imgsig_block_cert2.dll", nullptr, nullptr, true, 3,
       kImageKindBlock},
      {"block key identifier 2 falls through to the entry", L"imgsig_blockid2_cert2.dll", nullptr, nullptr, true, 3,
       kImageKindEntry},
      {"unsigned: zero placeholder resource", L"image_fixture.dll", nullptr, nullptr, true, 1, kImageKindResource},
      {"no carrier at all", L"image_signature_tests.exe", nullptr, nullptr, true, 0, 0},
      {"PE32+: appended block", L"imgsig_64_block.dll", nullptr, nullptr, true, 3, kImageKindBlock},
      {"PE32+: production entry", L"imgsig_64_cert2.dll", nullptr, nullptr, true, 3, kImageKindEntry},
      {"PE32+: resource signature", L"imgsig_64_resource.dll", nullptr, nullptr, true, 3, kImageKindResource},
  };
  for (const auto& c : cases) Run(c);
}

// A test-kind entry reaches a non-zero verdict only while an unexpired authorization exists. The
// last case shows that an authorization leaves a changed production entry at verdict 1.
TEST_F(ImageSignatureTest, TestSignaturesNeedThisMachineAuthorized) {
  const Case cases[] = {
      {"test entry, no authorization", L"imgsig_cert1.dll", nullptr, nullptr, true, 0, kImageKindTestEntry},
      {"test entry, authorized", L"imgsig_cert1.dll", kFuture, nullptr, true, 3, kImageKindTestEntry},
      {"test entry, authorization expired", L"imgsig_cert1.dll", kPast, nullptr, true, 0, kImageKindTestEntry},
      {"expired test entry, no authorization", L"imgsig_cert1_expired.dll", nullptr, nullptr, true, 0,
       kImageKindTestEntry},
      {"expired test entry, authorized", L"imgsig_cert1_expired.dll", kFuture, nullptr, true, 2,
       kImageKindTestEntry},
      {"authorization does not help production entries fail", L"imgsig_cert2.dll", kFuture,
       [](std::vector<uint8_t>* im) { (*im)[FirstSectionByte(*im)] ^= 1; FixPeChecksum(im); }, true, 1,
       kImageKindEntry},
  };
  for (const auto& c : cases) Run(c);
}

// Each row writes a record that Check must report as absent and that CheckImageSignature must
// reject for the test-entry fixture.
TEST_F(ImageSignatureTest, AuthorizationRecordsThatDoNotCount) {
  struct Row {
    const char* what;
    std::function<void()> write;
  } rows[] = {
      {"issued for another machine", [] { IssueMachineAuthorization(kFuture, "0000ABCD-OTHERHOST"); }},
      {"date changed after signing",
       [] {
         // Issues a proper record, then overwrites its expiry string, so the stored signature no
         // longer matches the stored text.
         IssueMachineAuthorization(kFuture);
         RegKey key;
         key.Open(HKEY_LOCAL_MACHINE, kMachineAuthorizationKey, KEY_SET_VALUE);
         key.WriteString(kMachineAuthorizationExpiry, L"2099-12-31 23:59:58");
       }},
      {"date not in the expected format", [] { IssueMachineAuthorization("31.12.2099 23:59:59"); }},
      {"signature cut short",
       [] {
         IssueMachineAuthorization(kFuture);
         RegKey key;
         key.Open(HKEY_LOCAL_MACHINE, kMachineAuthorizationKey, KEY_SET_VALUE);
         // The 16-byte value starts 1, 2, 3 and is zero after that.
         uint8_t junk[16] = {1, 2, 3};
         key.WriteBinary(kMachineAuthorizationSignature, junk, sizeof(junk));
       }},
  };
  std::wstring path = test::BinFile(L"imgsig_cert1.dll");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    RemoveMachineAuthorization();
    row.write();
    // Constructed after row.write(), so it sees the record as just written.
    CRegistryMachineAuthorization machine(BuiltInImageKeys().machine, CurrentFileTime());
    EXPECT_EQ(machine.Check(), MachineAuthState::kAbsent);
    int kind = 0;
    EXPECT_FALSE(CheckImageSignature(path.c_str(), &kind));
  }
  RemoveMachineAuthorization();
  IssueMachineAuthorization(kFuture);
  // The same object is checked again after a new record is issued at a past date; the test expects
  // Check to see the replaced record.
  CRegistryMachineAuthorization machine(BuiltInImageKeys().machine, CurrentFileTime());
  EXPECT_EQ(machine.Check(), MachineAuthState::kValid);
  IssueMachineAuthorization(kPast);
  EXPECT_EQ(machine.Check(), MachineAuthState::kExpired);
}

// Each case makes one targeted change. Where a case name mentions the checksum, FixPeChecksum runs
// afterwards, so the intended change is the only difference the verifier sees.
TEST_F(ImageSignatureTest, Tampering) {
  const Case cases[] = {
      {"block: covered code byte", L"imgsig_block.dll", nullptr,
       [](std::vector<uint8_t>* im) { (*im)[FirstSectionByte(*im)] ^= 0x40; }, true, 1, kImageKindBlock},
      {"block: signature byte", L"imgsig_block.dll", nullptr,
       [](std::vector<uint8_t>* im) { (*im)[im->size() - 664 + 144 + 200] ^= 1; }, true, 1, kImageKindBlock},
      {"block: CheckSum field is not covered", L"imgsig_block.dll", nullptr,
       [](std::vector<uint8_t>* im) { Put32(im, Facts(*im).checksum_offset, 0x12345678); }, true, 3,
       kImageKindBlock},
      {"block: one byte cut off the end", L"imgsig_block.dll", nullptr,
       [](std::vector<uint8_t>* im) { im->pop_back(); }, true, 1, kImageKindResource},
      {"block then entry: covered byte", L"imgsig_block_cert2.dll", nullptr,
       [](std::vector<uint8_t>* im) { (*im)[FirstSectionByte(*im)] ^= 1; FixPeChecksum(im); }, true, 1,
       kImageKindBlock},
      {"entry: covered code byte, checksum fixed", L"imgsig_cert2.dll", nullptr,
       [](std::vector<uint8_t>* im) { (*im)[FirstSectionByte(*im)] ^= 1; FixPeChecksum(im); }, true, 1,
       kImageKindEntry},
      {"entry: record text changed, checksum fixed", L"imgsig_cert2.dll", nullptr,
       [](std::vector<uint8_t>* im) {
         const CertificateEntry e = PrivateEntry(Facts(*im));
         // The 12 bytes are the entry header that CoverageOf leaves free.
         uint32_t records = e.offset + 12 + 256 + 4 + 4;  // first record's first character
         (*im)[records] ^= 0x20;
         FixPeChecksum(im);
       },
       true, 1, kImageKindEntry},
      {"entry: wrong PE checksum", L"imgsig_cert2.dll", nullptr,
       [](std::vector<uint8_t>* im) {
         // The checksum is changed and not recomputed. For the entry kind this gives verdict 1,
         // while the block and resource cases that overwrite the checksum stay valid.
         uint32_t at = Facts(*im).checksum_offset;
         (*im)[at] ^= 1;
       },
       true, 1, kImageKindEntry},
      {"entry: non-zero padding byte, checksum fixed", L"imgsig_cert2.dll", nullptr,
       [](std::vector<uint8_t>* im) {
         const CertificateEntry e = PrivateEntry(Facts(*im));
         // Only a length that is not a multiple of 8 leaves a padding byte at offset+length;
         // otherwise that byte would belong to whatever follows.
         ASSERT_NE(e.length % 8, 0u) << "fixture entry has no padding";
         (*im)[e.offset + e.length] = 0x01;
         FixPeChecksum(im);
       },
       true, 1, kImageKindEntry},
      {"entry: revision 0x0200, checksum fixed", L"imgsig_cert2.dll", nullptr,
       [](std::vector<uint8_t>* im) {
         (*im)[PrivateEntry(Facts(*im)).offset + 5] = 0x02;
         // Byte 5 is the high byte of the little-endian 16-bit field at entry offset 4.
         FixPeChecksum(im);
       },
       true, 1, kImageKindEntry},
      {"entry: string record loses its terminator, checksum fixed", L"imgsig_cert2.dll", nullptr,
       [](std::vector<uint8_t>* im) {
         const CertificateEntry e = PrivateEntry(Facts(*im));
         uint32_t records = e.offset + 12 + 256;
         // Reads a 16-bit little-endian value from bytes 2-3 of the first record and replaces the
         // byte two before that length. For example, 0x0030 changes records+0x2E.
         uint32_t length = (*im)[records + 2] | ((*im)[records + 3] << 8);
         (*im)[records + length - 2] = 'x';
         FixPeChecksum(im);
       },
       true, 1, kImageKindEntry},
      {"entry: aligned lengths overshoot the directory", L"imgsig_cert2.dll", nullptr,
       [](std::vector<uint8_t>* im) {
         auto f = Facts(*im);
         // The directory's size field sits 4 bytes after its address; making it 8 less than the
         // table, e.g. 0x208 to 0x200, must make the call fail with status unreadable.
         Put32(im, f.cert_dir_offset + 4, f.cert_table_size - 8);
       },
       false, 0, 0},
      {"entry: length of zero would never advance", L"imgsig_cert2.dll", nullptr,
       [](std::vector<uint8_t>* im) { Put32(im, PrivateEntry(Facts(*im)).offset, 0); }, false, 0, 0},
      {"resource: covered code byte", L"imgsig_resource.dll", nullptr,
       [](std::vector<uint8_t>* im) { (*im)[FirstSectionByte(*im)] ^= 1; }, true, 1, kImageKindResource},
      {"resource: CheckSum field is not covered", L"imgsig_resource.dll", nullptr,
       [](std::vector<uint8_t>* im) { Put32(im, Facts(*im).checksum_offset, 0); }, true, 3, kImageKindResource},
      {"resource: signature byte", L"imgsig_resource.dll", nullptr,
       [](std::vector<uint8_t>* im) { (*im)[Facts(*im).resource_offset + 7] ^= 1; }, true, 1,
       kImageKindResource},
      {"PE32+ block: CheckSum field is not covered", L"imgsig_64_block.dll", nullptr,
       [](std::vector<uint8_t>* im) { Put32(im, Facts(*im).checksum_offset, 0x12345678); }, true, 3,
       kImageKindBlock},
      {"PE32+ block: certificate directory entry is not covered", L"imgsig_64_block.dll", nullptr,
       [](std::vector<uint8_t>* im) {
         auto f = Facts(*im);
         ASSERT_FALSE(f.pe32);
         // Stops the case if this PE32+ fixture's directory entry is not 168 bytes past pe_offset,
         // since the lines below write there.
         ASSERT_EQ(f.cert_dir_offset, f.pe_offset + 168);
         im->insert(im->end(), {16, 0, 0, 0, 0, 2, 2, 0, 1, 2, 3, 4, 5, 6, 7, 8});  // one foreign entry
         // Points the directory at the 16 appended bytes: address size-16, size 16. The block kind
         // must still verify as valid.
         Put32(im, f.cert_dir_offset, uint32_t(im->size() - 16));
         Put32(im, f.cert_dir_offset + 4, 16);
       },
       true, 3, kImageKindBlock},
      {"PE32+ block: covered code byte", L"imgsig_64_block.dll", nullptr,
       [](std::vector<uint8_t>* im) { (*im)[FirstSectionByte(*im)] ^= 0x40; }, true, 1, kImageKindBlock},
  };
  for (const auto& c : cases) Run(c);
}

// Every byte of the block that the verifier does not interpret is still covered.
TEST_F(ImageSignatureTest, EveryBlockHeaderAndTrailerByteCounts) {
  std::vector<uint8_t> image = ReadAll(test::BinFile(L"imgsig_block.dll"));
  ASSERT_GT(image.size(), 664u);
  VerifyEnvironment env;
  env.keys = &BuiltInImageKeys();
  env.now = CurrentFileTime();
  // Treats the last 664 bytes as the block and flips each one in turn with XOR 0xA5.
  size_t block = image.size() - 664;
  int changed = 0;
  for (size_t i = 0; i < 664; ++i) {
    // Offsets 144..655 (512 bytes) are skipped by this loop.
    if (i >= 144 && i < 656) continue;
    std::vector<uint8_t> copy = image;
    copy[block + i] ^= 0xA5;
    CMemoryImageReader reader(copy.data(), copy.size());
    int verdict = -1;
    ImageSignatureResult result;
    bool ok = VerifyImage(reader, env, &result, &verdict);
    EXPECT_TRUE(!ok || verdict != kImageVerdictValid) << "block byte " << i;
    ++changed;
  }
  // 664 - (656 - 144) = 152 positions changed, and none of them may yield the valid verdict.
  EXPECT_EQ(changed, 152);
}

// The expired production fixture: its records point into the caller's buffer, and cert_length
// equals the private entry's length.
TEST_F(ImageSignatureTest, RecordsReachTheCaller) {
  std::wstring path = test::BinFile(L"imgsig_cert2_expired.dll");
  alignas(8) uint8_t buffer[kImageWorkBufferSize];
  ImageSignatureResult result;
  result.buffer = buffer;
  result.buffer_size = sizeof(buffer);
  int verdict = -1;
  ASSERT_TRUE(VerifyImageSignature(path.c_str(), &result, &verdict));
  EXPECT_EQ(result.status, uint32_t(kImageStatusComplete));
  ASSERT_NE(result.strings[0], nullptr);
  EXPECT_STREQ(result.strings[0], L"Norvale Vanta Security");
  ASSERT_NE(result.strings[2], nullptr);
  EXPECT_STREQ(result.strings[2], L"imgsig_cert2_expired.dll");
  EXPECT_EQ(result.record8, 1u);
  EXPECT_EQ(result.expiry, 126227808000000000ull);  // 2001-01-01
  EXPECT_EQ(result.cert_length, PrivateEntry(FactsOf(ReadAll(path))).length);

  // Without a buffer the verdict is the same, but no record points into freed memory.
  ImageSignatureResult bare;
  verdict = -1;
  ASSERT_TRUE(VerifyImageSignature(path.c_str(), &bare, &verdict));
  EXPECT_EQ(verdict, kImageVerdictExpired);
  EXPECT_EQ(bare.status, uint32_t(kImageStatusNoBuffer));
  for (auto* s : bare.strings) EXPECT_EQ(s, nullptr);

  // A 64-byte buffer makes the call return false with status too small, yet cert_length is still
  // filled in.
  uint8_t small[64];
  ImageSignatureResult tight;
  tight.buffer = small;
  tight.buffer_size = sizeof(small);
  EXPECT_FALSE(VerifyImageSignature(path.c_str(), &tight, &verdict));
  EXPECT_EQ(tight.status, uint32_t(kImageStatusBufferTooSmall));
  EXPECT_EQ(tight.cert_length, result.cert_length);
  // Null result and verdict pointers are accepted, and the call still succeeds.
  EXPECT_TRUE(VerifyImageSignature(path.c_str(), nullptr, nullptr));
}

TEST_F(ImageSignatureTest, FailuresAreRecordedWithoutDisturbingErrorValues) {
  std::wstring missing = test::BinFile(L"no_such_image.dll");
  ImageSignatureResult result;
  // Cleared first, so the unit and text read afterwards come from this call.
  ClearImageLastError();
  EXPECT_FALSE(VerifyImageSignature(missing.c_str(), &result, nullptr));
  // The system error from the failed open must still be visible to the caller.
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(result.status, uint32_t(kImageStatusUnreadable));
  ImageLastError error = GetImageLastError();
  EXPECT_STREQ(error.unit, "image_signature_win.cpp");
  EXPECT_GT(error.line, 0);
  EXPECT_NE(std::strstr(error.text, "cannot be opened"), nullptr);

  // Recording an error must leave both GetLastError and errno untouched. The stored unit keeps
  // only the part after the last backslash.
  SetLastError(4321);
  errno = 77;
  SetImageLastError("C:\\src\\payload\\image\\VXImageHlp.cpp", 42, "read failure");
  EXPECT_EQ(GetLastError(), 4321u);
  EXPECT_EQ(errno, 77);
  EXPECT_STREQ(GetImageLastError().unit, "VXImageHlp.cpp");

  // A parse failure names the parser's unit.
  std::vector<uint8_t> not_pe(4096, 'x');
  std::wstring path = test::BinFile(L"not_pe.dll");
  ASSERT_TRUE(WriteAll(path, not_pe));
  EXPECT_FALSE(VerifyImageSignature(path.c_str(), &result, nullptr));
  EXPECT_STREQ(GetImageLastError().unit, "VXImageHlp.cpp");
  EXPECT_STREQ(GetImageLastError().text, "not an MZ/PE file");
  DeleteFileW(path.c_str());
}

// The CheckSum stored by the signer must match IndependentPeChecksum for each signed fixture.
TEST(ImageSignatureChecksum, SignerSetsTheStandardPeChecksum) {
  for (const wchar_t* file : {L"imgsig_cert1.dll", L"imgsig_cert2.dll", L"imgsig_block_cert2.dll"}) {
    std::vector<uint8_t> image = ReadAll(test::BinFile(file));
    ImageFacts facts = FactsOf(image);
    EXPECT_EQ(facts.header_checksum, IndependentPeChecksum(image, facts.checksum_offset)) << file;
  }
}

}  // namespace
}  // namespace norvale
