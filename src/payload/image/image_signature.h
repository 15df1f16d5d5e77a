// The installer's view of the maker's own image signatures: is a product
// executable or library genuinely signed, and by which carrier.
#pragma once

#include <cstdint>

namespace norvale {

#ifdef _WIN32
using ImageWChar = wchar_t;
#else
using ImageWChar = char16_t;  // the records are UTF-16 on every host
#endif

// How far a check got.
enum ImageSignatureStatus : uint32_t {
  kImageStatusComplete = 0,
  kImageStatusUnreadable = 1,      // the file cannot be opened or parsed
  kImageStatusBufferTooSmall = 2,  // certificate data larger than the work buffer
  kImageStatusNoBuffer = 3,        // checked in a private buffer: no record strings returned
};

// Which carrier held the signature.
enum ImageSignatureKind : int32_t {
  kImageKindNone = -1,
  kImageKindTestEntry = 0,     // certificate entry, signature type 1 (test)
  kImageKindEntry = 1,         // certificate entry, signature type 2
  kImageKindEntryAlt = 2,      // certificate entry, signature type 3
  kImageKindResource = 3,      // 128-byte RCDATA 864 resource
  kImageKindBlock = 4,         // appended 664-byte block
};

enum ImageVerdict : int {
  kImageVerdictAbsent = 0,    // no signature of the expected kind
  kImageVerdictInvalid = 1,   // present but does not verify
  kImageVerdictExpired = 2,   // verified, expiry time passed
  kImageVerdictValid = 3,     // verified and current
};

constexpr uint32_t kImageWorkBufferSize = 8192;

struct ImageSignatureResult {
  uint32_t status = kImageStatusComplete;
  int32_t kind = 0;
  // Records of types 4 to 7 of a certificate entry, pointing into `buffer`.
  const ImageWChar* strings[4] = {nullptr, nullptr, nullptr, nullptr};
  uint64_t record8 = 0;
  uint64_t expiry = 0;  // FILETIME of record type 9, 0 when none
  uint32_t cert_length = 0;  // bytes of certificate data read (or needed)
  void* buffer = nullptr;    // caller's work buffer, may be null
  uint32_t buffer_size = 0;  // in bytes
};

#ifdef _WIN32
// True when a verdict could be computed; `result` and `verdict` may be null.
bool VerifyImageSignature(const wchar_t* path, ImageSignatureResult* result, int* verdict);
// True when the verdict is 2 or 3; `kind` is -1 unless then.
bool CheckImageSignature(const wchar_t* path, int* kind);
// The gate for loading product code: block or certificate entry, verified.
bool IsImageSignatureAcceptable(const wchar_t* path);
#endif

}  // namespace norvale
