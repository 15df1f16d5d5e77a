// Helpers for the signature tests: fixture files beside the test program,
// an independent PE checksum, and machine authorization records issued for
// the machine the test runs on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "payload/image/VXImageHlp.h"

namespace norvale {

std::vector<uint8_t> ReadAll(const std::wstring& path);
bool WriteAll(const std::wstring& path, const std::vector<uint8_t>& bytes);
ImageFacts FactsOf(const std::vector<uint8_t>& image);

// Sums 16-bit words into a 64-bit total and folds once at the end: a
// different route to the PE checksum than the verifier's.
uint32_t IndependentPeChecksum(const std::vector<uint8_t>& image, uint32_t checksum_offset);
void FixPeChecksum(std::vector<uint8_t>* image);

// Writes HKLM\...\TestSigning for this machine (or `identity` when given),
// signed with the machine-authorization key.
void IssueMachineAuthorization(const std::string& expiration, const std::string& identity = "");
void RemoveMachineAuthorization();
// PKCS #1 v1.5 signature with a SHA-256 DigestInfo, made with the private key.
std::vector<uint8_t> SignWithMachineKey(const std::string& message);

}  // namespace norvale
