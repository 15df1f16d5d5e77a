// The image verifier over raw bytes: the appended block, the private
// certificate entry and the resource signature, in the order the installer
// tries them. The corpus holds a tiny image signed once per carrier with the
// throw-away keys of tests/fuzz/image_keys_fuzz.cpp.
#include <cstring>
#include <memory>

#include "fuzz_check.h"
#include "payload/image/image_verify.h"

using namespace norvale;

namespace {

struct Outcome {
  bool decided = false;
  int verdict = -1;
  ImageSignatureResult result;
};

Outcome Verify(const uint8_t* data, size_t size, uint8_t* buffer, uint32_t buffer_size) {
  CMemoryImageReader reader(data, size);
  VerifyEnvironment env;
  env.keys = &BuiltInImageKeys();
  env.now = 134100000000000000ull;  // a fixed day in 2025, so runs repeat exactly
  Outcome outcome;
  outcome.result.buffer = buffer;
  outcome.result.buffer_size = buffer_size;
  outcome.decided = VerifyImage(reader, env, &outcome.result, &outcome.verdict);
  return outcome;
}

// A record string lies in the part of the buffer the entry filled and ends
// there: whoever shows it reads no further.
void CheckString(const ImageWChar* text, const uint8_t* buffer, uint32_t length) {
  if (!text) return;
  const auto* at = reinterpret_cast<const uint8_t*>(text);
  FUZZ_REQUIRE(at >= buffer && at < buffer + length);
  bool ended = false;
  for (const uint8_t* p = at; p + 2 <= buffer + length; p += 2) {
    if (p[0] == 0 && p[1] == 0) {
      ended = true;
      break;
    }
  }
  FUZZ_REQUIRE(ended);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[kImageWorkBufferSize]);
  const Outcome first = Verify(data, size, buffer.get(), kImageWorkBufferSize);
  if (first.decided) {
    FUZZ_REQUIRE(first.verdict >= kImageVerdictAbsent && first.verdict <= kImageVerdictValid);
    FUZZ_REQUIRE(first.result.kind >= kImageKindNone && first.result.kind <= kImageKindBlock);
  }
  if (first.result.status == kImageStatusComplete && first.decided) {
    FUZZ_REQUIRE(first.result.cert_length <= kImageWorkBufferSize);
    for (const ImageWChar* text : first.result.strings) CheckString(text, buffer.get(), first.result.cert_length);
  }
  FUZZ_REQUIRE(first.result.status != kImageStatusBufferTooSmall || first.result.cert_length > kImageWorkBufferSize);

  // The same bytes give the same verdict, with or without a caller's buffer.
  const Outcome again = Verify(data, size, nullptr, 0);
  FUZZ_REQUIRE(again.decided == first.decided || first.result.status == kImageStatusBufferTooSmall);
  if (again.decided && first.decided) FUZZ_REQUIRE(again.verdict == first.verdict);
  for (const ImageWChar* text : again.result.strings) FUZZ_REQUIRE(text == nullptr);
  return 0;
}
