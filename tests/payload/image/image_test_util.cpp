// Test helpers for the image signature tests.
#include "image_test_util.h"

#include <windows.h>

#include <fstream>
#include <iterator>

#include "common/reg_key.h"
#include "payload/image/machine_authorization_win.h"
#include "payload/image/rsa_public.h"
#include "payload/image/sha256.h"

namespace norvale_test_keys {
extern const uint8_t machine_modulus[];
extern const size_t machine_modulus_size;
extern const uint8_t machine_private_exponent[];
extern const size_t machine_private_exponent_size;
}  // namespace norvale_test_keys

namespace norvale {

// An unopenable file yields an empty vector, because the stream delivers no characters.
std::vector<uint8_t> ReadAll(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// trunc replaces any existing content. The return is the stream state after the write, so it is
// false if either the open or the write failed.
bool WriteAll(const std::wstring& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

// ParseImage's result is ignored, so callers get the facts object even when the image fails to
// parse.
ImageFacts FactsOf(const std::vector<uint8_t>& image) {
  ImageFacts facts;
  CMemoryImageReader reader(image.data(), image.size());
  ParseImage(reader, &facts);
  return facts;
}

// Adds little-endian 16-bit words, reading the four CheckSum bytes as zero and padding an odd
// final byte with zero. For example, a total of 0x12345 folds to 0x2345 + 0x1 = 0x2346.
uint32_t IndependentPeChecksum(const std::vector<uint8_t>& image, uint32_t checksum_offset) {
  uint64_t total = 0;
  for (size_t i = 0; i < image.size(); i += 2) {
    uint32_t lo = image[i], hi = i + 1 < image.size() ? image[i + 1] : 0;
    if (i >= checksum_offset && i < checksum_offset + 4) lo = 0;
    if (i + 1 >= checksum_offset && i + 1 < checksum_offset + 4) hi = 0;
    total += lo | (hi << 8);
  }
  while (total >> 16) total = (total & 0xFFFF) + (total >> 16);
  // The file length is added after folding.
  return uint32_t(total + image.size());
}

// Stores the recomputed sum little-endian at the CheckSum offset found by parsing.
void FixPeChecksum(std::vector<uint8_t>* image) {
  uint32_t at = FactsOf(*image).checksum_offset;
  uint32_t sum = IndependentPeChecksum(*image, at);
  for (int i = 0; i < 4; ++i) (*image)[at + i] = uint8_t(sum >> (8 * i));
}

std::vector<uint8_t> SignWithMachineKey(const std::string& message) {
  using namespace norvale_test_keys;
  static const uint8_t kDigestInfo[19] = {0x30, 0x31, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01,
                                          0x65, 0x03, 0x04, 0x02, 0x01, 0x05, 0x00, 0x04, 0x20};
  // The encoded block is k bytes: 0x00 0x01, then 0xFF fill, a 0x00 separator, the table, and the
  // 32-byte SHA-256 digest. For k=256: separator at 204, table at 205..223, digest at 224..255.
  size_t k = machine_modulus_size;
  std::vector<uint8_t> block(k, 0xFF);
  block[0] = 0x00;
  block[1] = 0x01;
  size_t tail = sizeof(kDigestInfo) + 32;
  block[k - tail - 1] = 0x00;
  std::copy(kDigestInfo, kDigestInfo + sizeof(kDigestInfo), block.begin() + long(k - tail));
  Sha256::Digest(message.data(), message.size(), block.data() + (k - 32));
  std::vector<uint8_t> signature(k);
  // Raises the block to the private exponent modulo the modulus; the signature is k bytes, the
  // modulus length.
  RsaModExp(block.data(), k, machine_private_exponent, machine_private_exponent_size, machine_modulus, k,
            signature.data());
  return signature;
}

void IssueMachineAuthorization(const std::string& expiration, const std::string& identity) {
  // An empty identity means the machine the test runs on.
  std::string who = identity.empty() ? ThisMachineIdentity() : identity;
  std::vector<uint8_t> signature = SignWithMachineKey(MachineAuthorizationMessage(who, expiration));
  RegKey key;
  key.Create(HKEY_LOCAL_MACHINE, kMachineAuthorizationKey, KEY_SET_VALUE);
  // Widens each char to one wchar_t by value, so only ASCII expiry text is carried over unchanged.
  key.WriteString(kMachineAuthorizationExpiry, std::wstring(expiration.begin(), expiration.end()));
  key.WriteBinary(kMachineAuthorizationSignature, signature.data(), DWORD(signature.size()));
}

void RemoveMachineAuthorization() {
  // The result is ignored, so removing a record that does not exist is not treated as a failure.
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, kMachineAuthorizationKey);
}

}  // namespace norvale
