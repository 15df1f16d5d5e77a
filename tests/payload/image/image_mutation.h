// Deterministic mutation runs over signed images: flips, overwrites,
// truncations and extensions, each checked against the bytes the carrier's
// signature covers. Shared by the Wine test and the native sanitizer program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "payload/image/image_verify.h"

namespace norvale {

struct MutationStats {
  uint64_t variants = 0;
  uint64_t failed_calls = 0;     // no verdict (parse or read failure)
  uint64_t verdicts[4] = {};     // by verdict
  uint64_t false_accepts = 0;    // verdict 3 although a covered byte changed
  std::string first_false_accept;  // what that variant was, for the report
  double seconds = 0;
};

// Mutates `image` (which must verify with verdict 3 under `env`) up to `count`
// times or until `seconds` have passed, whichever is first.
MutationStats RunImageMutations(const std::vector<uint8_t>& image, const VerifyEnvironment& env, uint64_t seed,
                                uint64_t count, double seconds);

}  // namespace norvale
