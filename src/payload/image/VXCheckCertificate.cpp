// Private certificate entries and the machine authorization decision.
#include "payload/image/VXCheckCertificate.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "payload/image/sha256.h"

namespace norvale {
namespace {

// Two bytes little-endian: for p = {0x34, 0x12} the result is 0x1234.
inline uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint64_t Le64(const uint8_t* p) {
  uint64_t v = 0;
  // Walks from the last byte down, so p[7] ends in the top 8 bits and p[0] in the lowest.
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// Fixed prefix that the message recovered from the signature must start with; the 32-byte SHA-256
// digest follows it, so a matching message is exactly 51 bytes long.
constexpr uint8_t kSha256DigestInfo[19] = {0x30, 0x31, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01,
                                           0x65, 0x03, 0x04, 0x02, 0x01, 0x05, 0x00, 0x04, 0x20};

// Day count from 1970-01-01 for a Gregorian date, using 400-year eras of 146097 days. For
// 1970-01-01: y becomes 1969, era 4, yoe 369, doy 306, doe 135080, and 4*146097 + 135080 - 719468
// gives 0.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // January and February count as the last months of the previous year, so a leap day always falls
  // at the end of a year and doy needs no leap adjustment.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + int64_t(doe) - 719468;  // days since 1970-01-01
}

bool IsLeap(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

}  // namespace

// Header layout: revision at 4, type at 6, signature type at 8, and at 10 a size covering 4 header
// bytes plus the signature. Records follow the signature and are walked until they fill the rest
// of the entry exactly.
bool ParseCertificateEntry(const uint8_t* entry, uint32_t length, CertificateContents* out) {
  *out = CertificateContents();
  if (length < 12) return false;
  // Stored before the revision and type checks so the caller sees the signature type even for a
  // rejected entry.
  out->signature_type = Le16(entry + 8);
  if (Le16(entry + 4) != kPrivateCertificateRevision || Le16(entry + 6) != kPrivateCertificateType) return false;
  if (out->signature_type < 1 || out->signature_type > 3) return false;
  uint32_t s = Le16(entry + 10);
  // s below 4 would make signature_size wrap; the 64-bit sum keeps records_offset within length.
  if (s < 4 || uint64_t(s) + 8 > length) return false;
  out->signature_offset = 12;
  out->signature_size = s - 4;
  // For s = 260 the signature is 256 bytes at 12, and the records start at 268, which is s + 8.
  out->records_offset = s + 8;
  out->records_size = length - out->records_offset;
  uint32_t pos = out->records_offset;
  while (pos < length) {
    uint32_t left = length - pos;
    if (left < 4) return false;
    uint16_t type = Le16(entry + pos), full = Le16(entry + pos + 2);
    // Each record is a 2-byte type and a 2-byte size that includes this head. Requiring at least 5
    // bytes rules out empty records and always moves pos forward, and the upper bound keeps the
    // record inside the entry.
    if (full < 5 || full > left) return false;
    const uint8_t* value = entry + pos + 4;
    uint32_t value_size = full - 4u;
    // Types 4 to 7 are UTF-16 strings that must be non-empty, even in size and end in a zero
    // character. The offset points at the value, and a repeated type overwrites the earlier
    // offset.
    if (type >= 4 && type <= 7) {
      if (value_size < 2 || value_size % 2 != 0 || value[value_size - 2] != 0 || value[value_size - 1] != 0)
        return false;
      out->string_offsets[type - 4] = pos + 4;
    } else if (type == 8 || type == 9) {
      // Types 8 and 9 must carry exactly 8 bytes. Types not listed are skipped unread.
      if (full != 12) return false;
      (type == 8 ? out->record8 : out->expiry) = Le64(value);
    }
    pos += full;
  }
  return true;
}

std::string MachineAuthorizationMessage(const std::string& identity, const std::string& expiration) {
  return "NorvaleVantaSecurity TestSigning\n" + identity + "\n" + expiration + "\n";
}

// Trailing text after the seconds is ignored. Years before 1601 are refused, which keeps the day
// count below from going negative.
bool ParseExpirationDate(const std::string& text, uint64_t* filetime) {
  unsigned short y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  if (std::sscanf(text.c_str(), "%hu-%hu-%hu %hu:%hu:%hu", &y, &mo, &d, &h, &mi, &s) != 6) return false;
  static const unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1601 || mo < 1 || mo > 12 || d < 1 || h > 23 || mi > 59 || s > 59) return false;
  if (d > kDays[mo - 1] + (mo == 2 && IsLeap(y) ? 1u : 0u)) return false;
  // Shifts days from the 1970 origin to the 1601 FILETIME origin. 1970-01-01 00:00:00 gives 134774
  // days, 11644473600 seconds, and 116444736000000000 ticks of 100 ns.
  constexpr int64_t kDays1601To1970 = 134774;
  int64_t days = DaysFromCivil(y, mo, d) + kDays1601To1970;
  uint64_t seconds = uint64_t(days) * 86400 + h * 3600u + mi * 60u + s;
  *filetime = seconds * 10000000ull;
  return true;
}

// Every failure, whether the date, the signature or the digest, yields kAbsent; only a verified
// record can come out expired or valid. An equal `now` already counts as expired.
MachineAuthState EvaluateMachineAuthorization(const std::string& identity, const std::string& expiration,
                                              const uint8_t* signature, size_t signature_size,
                                              const RsaPublicKeyView& key, uint64_t now) {
  uint64_t expires = 0;
  if (!ParseExpirationDate(expiration, &expires)) return MachineAuthState::kAbsent;
  std::vector<uint8_t> message;
  if (!RsaOpenSignature(key, signature, signature_size, &message)) return MachineAuthState::kAbsent;
  std::string text = MachineAuthorizationMessage(identity, expiration);
  uint8_t digest[32];
  Sha256::Digest(text.data(), text.size(), digest);
  if (message.size() != sizeof(kSha256DigestInfo) + 32 ||
      std::memcmp(message.data(), kSha256DigestInfo, sizeof(kSha256DigestInfo)) != 0 ||
      std::memcmp(message.data() + sizeof(kSha256DigestInfo), digest, 32) != 0)
    return MachineAuthState::kAbsent;
  return now >= expires ? MachineAuthState::kExpired : MachineAuthState::kValid;
}

}  // namespace norvale
