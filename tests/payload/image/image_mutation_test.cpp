// A bounded mutation run under Wine over each signed carrier: no crash, and
// never verdict 3 once a byte the signature covers has changed.
#include <gtest/gtest.h>

#include <cstdio>

#include "image_mutation.h"
#include "image_test_util.h"
#include "payload/image/image_keys.h"
#include "payload/image/machine_authorization_win.h"
#include "support/test_paths.h"

namespace norvale {
namespace {

TEST(ImageMutation, NoCoveredChangeIsAccepted) {
  VerifyEnvironment env;
  env.keys = &BuiltInImageKeys();
  env.now = CurrentFileTime();
  for (const wchar_t* file : {L"imgsig_block.dll", L"imgsig_cert2.dll", L"imgsig_resource.dll",
                              L"imgsig_block_cert2.dll"}) {
    std::vector<uint8_t> image = ReadAll(test::BinFile(file));
    ASSERT_GT(image.size(), 1024u);
    MutationStats stats = RunImageMutations(image, env, 0x5EED0001, 1500, 20.0);
    std::printf("%ls: %llu variants in %.1f s, %llu without verdict, verdicts 0/1/2/3: %llu/%llu/%llu/%llu\n", file,
                (unsigned long long)stats.variants, stats.seconds, (unsigned long long)stats.failed_calls,
                (unsigned long long)stats.verdicts[0], (unsigned long long)stats.verdicts[1],
                (unsigned long long)stats.verdicts[2], (unsigned long long)stats.verdicts[3]);
    EXPECT_EQ(stats.false_accepts, 0u) << file << ": " << stats.first_false_accept;
    EXPECT_GE(stats.variants, 200u) << file;
  }
}

}  // namespace
}  // namespace norvale
