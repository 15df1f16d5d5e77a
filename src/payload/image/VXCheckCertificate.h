// The maker's private certificate entries (type 0xF000) and the machine
// authorization that lets test-signed images count on a developer machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "payload/image/image_signature.h"
#include "payload/image/rsa_public.h"

namespace norvale {

constexpr uint16_t kPrivateCertificateType = 0xF000;
constexpr uint16_t kPrivateCertificateRevision = 0x0100;

// What a well-formed private certificate entry holds. Offsets are relative to
// the start of the entry (its WIN_CERTIFICATE header).
struct CertificateContents {
  uint16_t signature_type = 0;  // 1 test, 2 and 3 production
  uint32_t signature_offset = 0;
  uint32_t signature_size = 0;
  uint32_t records_offset = 0;
  uint32_t records_size = 0;
  uint32_t string_offsets[4] = {};  // records of types 4 to 7, 0 when absent
  uint64_t record8 = 0;
  uint64_t expiry = 0;  // FILETIME, 0 when the entry has none
};

// Parses `length` bytes of an entry. False on any format error; the signature
// type is filled in as soon as it could be read.
bool ParseCertificateEntry(const uint8_t* entry, uint32_t length, CertificateContents* out);

// The three outcomes of the machine authorization check.
enum class MachineAuthState { kAbsent, kExpired, kValid };

class IMachineAuthorization {
 public:
  virtual ~IMachineAuthorization() = default;
  virtual MachineAuthState Check() = 0;
};

// What the authorization signature covers: this machine's identity and the
// expiration text exactly as stored.
std::string MachineAuthorizationMessage(const std::string& identity, const std::string& expiration);

// "YYYY-MM-DD hh:mm:ss" (read as "%hu-%hu-%hu %hu:%hu:%hu", UTC) to a FILETIME value.
bool ParseExpirationDate(const std::string& text, uint64_t* filetime);

// The decision: the signature must verify with the machine key (PKCS #1 v1.5,
// SHA-256 DigestInfo) and the date must parse; then expired or valid by `now`.
MachineAuthState EvaluateMachineAuthorization(const std::string& identity, const std::string& expiration,
                                              const uint8_t* signature, size_t signature_size,
                                              const RsaPublicKeyView& key, uint64_t now);

// An authorization record already read from wherever it is kept, checked
// against one machine identity.
class CStoredMachineAuthorization final : public IMachineAuthorization {
 public:
  CStoredMachineAuthorization(std::string identity, std::string expiration, std::vector<uint8_t> signature,
                              const RsaPublicKeyView& key, uint64_t now)
      : identity_(std::move(identity)),
        expiration_(std::move(expiration)),
        signature_(std::move(signature)),
        key_(key),
        now_(now) {}
  MachineAuthState Check() override {
    return EvaluateMachineAuthorization(identity_, expiration_, signature_.data(), signature_.size(), key_, now_);
  }

 private:
  std::string identity_;
  std::string expiration_;
  std::vector<uint8_t> signature_;
  RsaPublicKeyView key_;
  uint64_t now_;
};

}  // namespace norvale
