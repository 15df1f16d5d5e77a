// Puts the maker's signatures into a PE image held in memory.
#pragma once

#include <openssl/evp.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vxsign {

// Inserts the 664-byte block just before the certificate table (or at the
// end) and signs it. `key_id` other than 1 makes a block the verifier ignores.
bool SignBlock(std::vector<uint8_t>* image, EVP_PKEY* key, uint16_t key_id);

// Appends a private certificate entry of `signature_type` (1 test, 2 or 3) to
// the certificate table, which must end the file, and sets the PE CheckSum.
// `expiry` is a FILETIME value, 0 for none.
bool SignCertificate(std::vector<uint8_t>* image, EVP_PKEY* key, uint16_t signature_type, uint64_t expiry,
                     const std::string& file_name);

// Writes the 128-byte signature into the RCDATA 864 resource the image was
// linked with (its contents lie outside what the signature covers).
bool SignResource(std::vector<uint8_t>* image, EVP_PKEY* key);

// Recomputes and stores the PE image checksum.
bool UpdateChecksum(std::vector<uint8_t>* image);

}  // namespace vxsign
