// The RSA public operation and the opening of PKCS #1 v1.5 signatures (block
// type 1), written here because the installer carries no crypto library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace norvale {

// Big-endian byte strings as they come out of the key generator.
struct RsaPublicKeyView {
  const uint8_t* modulus = nullptr;
  size_t modulus_size = 0;
  const uint8_t* exponent = nullptr;
  size_t exponent_size = 0;
};

// out (modulus_size bytes, big-endian) = base ^ exponent mod modulus.
// False for an even or empty modulus, or a base not below the modulus.
bool RsaModExp(const uint8_t* base, size_t base_size, const uint8_t* exponent, size_t exponent_size,
               const uint8_t* modulus, size_t modulus_size, uint8_t* out);

// Applies the public key to a signature of exactly the modulus size and
// strips the block-type-1 padding (00 01 FF.. 00, at least eight FF bytes).
// False when the signature does not open to a well-formed block.
bool RsaOpenSignature(const RsaPublicKeyView& key, const uint8_t* signature, size_t signature_size,
                      std::vector<uint8_t>* message);

}  // namespace norvale
