// The public keys the verifier trusts. The build generates their values from
// the signing keys in use (development keys unless production keys are given).
#pragma once

#include "payload/image/rsa_public.h"

namespace norvale {

struct ImageKeys {
  RsaPublicKeyView block;       // appended 664-byte block, 4096 bits
  RsaPublicKeyView production;  // certificate entries of signature types 2 and 3
  RsaPublicKeyView test;        // certificate entries of signature type 1
  RsaPublicKeyView resource;    // 128-byte resource signature, 1024 bits
  RsaPublicKeyView machine;     // machine authorization record
};

// Defined in the generated key source linked into the image library.
const ImageKeys& BuiltInImageKeys();

}  // namespace norvale
