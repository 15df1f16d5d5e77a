// The machine authorization record in the registry: which machine may treat
// test-signed product images as genuine, and until when.
//
// HKLM\SOFTWARE\NorvaleVantaSecurity\TestSigning (32-bit view)
//   "ExpirationDate"  REG_SZ      "YYYY-MM-DD hh:mm:ss" (UTC)
//   "Signature"       REG_BINARY  RSA signature over MachineAuthorizationMessage()
#pragma once

#include <windows.h>

#include <string>

#include "payload/image/VXCheckCertificate.h"

namespace norvale {

constexpr wchar_t kMachineAuthorizationKey[] = L"SOFTWARE\\NorvaleVantaSecurity\\TestSigning";
constexpr wchar_t kMachineAuthorizationExpiry[] = L"ExpirationDate";
constexpr wchar_t kMachineAuthorizationSignature[] = L"Signature";

// "<C: volume serial as 8 hex digits>-<computer name, upper case, UTF-8>", or
// empty when either cannot be read.
std::string ThisMachineIdentity();

uint64_t CurrentFileTime();

class CRegistryMachineAuthorization final : public IMachineAuthorization {
 public:
  CRegistryMachineAuthorization(const RsaPublicKeyView& key, uint64_t now) : key_(key), now_(now) {}
  MachineAuthState Check() override;

 private:
  RsaPublicKeyView key_;
  uint64_t now_;
};

}  // namespace norvale
