// Encrypting the referral text through CryptoAPI.
#include "report/ref_link.h"

#include <windows.h>
#include <wincrypt.h>

#include <algorithm>
#include <vector>

#include "common/product_info.h"
#include "common/wstr.h"
#include "config/installer_config.h"
#include "report/report_urls.h"

namespace norvale {
namespace {

// Caps a plaintext block at 1000 bytes; the cap only takes effect for keys longer than 1011 bytes
// (8088 bits), where key length - 11 would exceed it.
constexpr size_t kMaxBlockBytes = 1000;

class CryptContext {
 public:
  CryptContext() {
    // CRYPT_VERIFYCONTEXT needs no stored key container, since only a public key is imported. On
    // failure provider_ stays 0, so ImportPublicKey then returns false.
    if (!CryptAcquireContextW(&provider_, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT))
      provider_ = 0;
  }
  ~CryptContext() {
    if (key_) CryptDestroyKey(key_);
    if (provider_) CryptReleaseContext(provider_, 0);
  }
  CryptContext(const CryptContext&) = delete;
  CryptContext& operator=(const CryptContext&) = delete;

  bool ImportPublicKey(const std::wstring& text) {
    if (!provider_) return false;
    DWORD der_size = 0;
    // The first call, with a null buffer, only reports the decoded size. The second call fills a
    // buffer of that size.
    if (!CryptStringToBinaryW(text.c_str(), 0, CRYPT_STRING_BASE64_ANY, nullptr, &der_size,
                              nullptr, nullptr))
      return false;
    std::vector<BYTE> der(der_size);
    if (!CryptStringToBinaryW(text.c_str(), 0, CRYPT_STRING_BASE64_ANY, der.data(), &der_size,
                              nullptr, nullptr))
      return false;
    CERT_PUBLIC_KEY_INFO* info = nullptr;
    DWORD info_size = 0;
    // CRYPT_DECODE_ALLOC_FLAG makes the API allocate `info`, which is freed with LocalFree whether
    // or not the import succeeds.
    if (!CryptDecodeObjectEx(X509_ASN_ENCODING, X509_PUBLIC_KEY_INFO, der.data(), der_size,
                             CRYPT_DECODE_ALLOC_FLAG, nullptr, &info, &info_size))
      return false;
    BOOL imported = CryptImportPublicKeyInfo(provider_, X509_ASN_ENCODING, info, &key_);
    LocalFree(info);
    return imported != FALSE;
  }

  // Key length in bytes.
  DWORD KeyBytes() const {
    DWORD bits = 0, size = sizeof(bits);
    if (!CryptGetKeyParam(key_, KP_KEYLEN, reinterpret_cast<BYTE*>(&bits), &size, 0)) return 0;
    return bits / 8;
  }

  // PKCS #1 v1.5 blocks, each turned from CryptoAPI's little-endian order
  // into RSA's big-endian one.
  bool Encrypt(const std::string& plain, std::vector<BYTE>* out) {
    const DWORD key_bytes = KeyBytes();
    // PKCS #1 v1.5 padding takes 11 bytes of each block. A key of 11 bytes or less, or a failed
    // KeyBytes (0), leaves no room for data.
    if (key_bytes <= 11) return false;
    // Example: a 2048-bit key gives key_bytes 256 and block min(245, 1000) = 245. A 300-byte text
    // then becomes blocks of 245 and 55 bytes, each encrypted to 256 bytes, so the output is 512
    // bytes.
    const size_t block = std::min<size_t>(key_bytes - 11, kMaxBlockBytes);
    for (size_t at = 0; at < plain.size(); at += block) {
      // A fresh buffer per block is needed because CryptEncrypt encrypts in place and needs room
      // for a whole modulus, not just the plain length.
      std::vector<BYTE> buffer(key_bytes);
      DWORD length = static_cast<DWORD>(std::min(block, plain.size() - at));
      std::copy_n(plain.begin() + at, length, buffer.begin());
      if (!CryptEncrypt(key_, 0, TRUE, 0, buffer.data(), &length, key_bytes)) return false;
      buffer.resize(length);
      std::reverse(buffer.begin(), buffer.end());
      out->insert(out->end(), buffer.begin(), buffer.end());
    }
    return true;
  }

 private:
  HCRYPTPROV provider_ = 0;
  HCRYPTKEY key_ = 0;
};

std::wstring Base64(const std::vector<BYTE>& bytes) {
  // Without CRYPT_STRING_NOCRLF, which Windows XP does not know: the line
  // breaks are taken out here instead.
  DWORD chars = 0;
  // The size query's count may include a terminating null, so any null left after the resize is
  // stripped along with CR and LF.
  if (!CryptBinaryToStringW(bytes.data(), static_cast<DWORD>(bytes.size()), CRYPT_STRING_BASE64,
                            nullptr, &chars))
    return {};
  std::wstring text(chars, L'\0');
  if (!CryptBinaryToStringW(bytes.data(), static_cast<DWORD>(bytes.size()), CRYPT_STRING_BASE64,
                            text.data(), &chars))
    return {};
  text.resize(chars);
  text.erase(std::remove_if(text.begin(), text.end(),
                            [](wchar_t c) { return c == L'\r' || c == L'\n' || c == L'\0'; }),
             text.end());
  return text;
}

}  // namespace

std::wstring BuildRefLink(const std::wstring& mid, const std::wstring& channel,
                          const std::wstring& ref_link, const std::wstring& key) {
  // Any empty input yields an empty link, as does any later failure.
  if (mid.empty() || channel.empty() || ref_link.empty() || key.empty()) return {};
  CryptContext crypt;
  if (!crypt.ImportPublicKey(key)) return {};
  std::vector<BYTE> cipher;
  // Example: mid "A1" and channel "7" give the UTF-8 text "mid=A1&ch=7", 11 bytes, which fits one
  // block.
  if (!crypt.Encrypt(WideToUtf8(L"mid=" + mid + L"&ch=" + channel), &cipher)) return {};
  std::wstring text = Base64(cipher);
  if (text.empty()) return {};
  // Base64's '+' would reach the page as a blank.
  return ref_link + L"?" + EscapeQueryValue(text);
}

// Takes its inputs from the product facts and from the configuration texts "ref_link" and "key".
std::wstring BuildRefLink() {
  const ProductInfo& info = TheProductInfo();
  const InstallerConfig& config = Config();
  return BuildRefLink(info.machine_id, info.channel, config.GetText(L"ref_link"),
                      config.GetText(L"key"));
}

}  // namespace norvale
