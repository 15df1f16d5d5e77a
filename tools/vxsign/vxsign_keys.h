// Signing keys on disk (PEM files in one folder) and the sources generated
// from them.
#pragma once

#include <openssl/evp.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vxsign {

struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using UniquePkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

struct KeyKind {
  const char* name;  // file stem in the keys folder
  int bits;
};

// block 4096, production 2048, test 2048, resource 1024, machine 2048.
const std::vector<KeyKind>& KeyKinds();

bool GenerateKeys(const std::string& dir);
UniquePkey LoadKey(const std::string& dir, const char* name);
// The public half of an RSA key, big-endian, as the verifier takes it.
bool PublicNumbers(EVP_PKEY* key, std::vector<uint8_t>* modulus, std::vector<uint8_t>* exponent);
bool WritePublicSource(const std::string& dir, const std::string& out);
bool WritePrivateSource(const std::string& dir, const char* name, const std::string& out);

// PKCS #1 v1.5 block type 1 over raw bytes (no DigestInfo added).
bool SignRaw(EVP_PKEY* key, const uint8_t* data, size_t size, std::vector<uint8_t>* signature);
// The standard RSA signature with a SHA-256 DigestInfo over `message`.
bool SignSha256(EVP_PKEY* key, const std::string& message, std::vector<uint8_t>* signature);

bool ReadFile(const std::string& path, std::vector<uint8_t>* bytes);
bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes);
bool WriteText(const std::string& path, const std::string& text);

}  // namespace vxsign
