// The referral link opened after a successful install: the machine and
// channel, encrypted with the maker's RSA public key, after a configured page.
#pragma once

#include <string>

namespace norvale {

// "<ref_link>?<Base64 of the encrypted "mid=<mid>&ch=<ch>">"; empty when any
// part is missing or the encryption fails. `key` is the Base64 text of a
// DER SubjectPublicKeyInfo (the body of a PEM "PUBLIC KEY", header lines
// allowed). Each block is PKCS #1 v1.5 of at most key length - 11 bytes and
// is written most significant byte first, as RSA defines it.
std::wstring BuildRefLink(const std::wstring& mid, const std::wstring& channel,
                          const std::wstring& ref_link, const std::wstring& key);

// The same from the product facts and the configuration texts "ref_link" and "key".
std::wstring BuildRefLink();

}  // namespace norvale
