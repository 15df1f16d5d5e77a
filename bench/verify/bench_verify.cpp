// Verifier throughput under Wine: VerifyImageSignature on block-signed images
// of different sizes (file reads, SHA-256 of the covered range, one 4096-bit
// RSA operation), and the raw throughput of the project's SHA-256 and MD5.
// Usage: bench_verify.exe <image>...
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "common/md5.h"
#include "payload/image/image_keys.h"
#include "payload/image/image_signature.h"
#include "payload/image/image_verify.h"
#include "payload/image/sha256.h"

namespace {

double Now() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return double(t.QuadPart) / double(frequency.QuadPart);
}

// Best of `rounds` timings of `work`, in seconds.
template <typename F>
double Best(int rounds, F work) {
  double best = 1e9;
  for (int i = 0; i < rounds; ++i) {
    double start = Now();
    work();
    double took = Now() - start;
    if (took < best) best = took;
  }
  return best;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    double mb = double(bytes.size()) / (1024.0 * 1024.0);
    int verdict = -1;
    bool ok = false;
    double verify = Best(5, [&] {
      norvale::ImageSignatureResult result;
      ok = norvale::VerifyImageSignature(argv[i], &result, &verdict);
    });
    // The same check on the bytes in memory: what file access through Wine adds.
    double in_memory = Best(5, [&] {
      norvale::CMemoryImageReader reader(bytes.data(), bytes.size());
      norvale::VerifyEnvironment env;
      env.keys = &norvale::BuiltInImageKeys();
      norvale::ImageSignatureResult result;
      int v = -1;
      norvale::VerifyImage(reader, env, &result, &v);
    });
    uint8_t digest[32];
    double sha = Best(5, [&] { norvale::Sha256::Digest(bytes.data(), bytes.size(), digest); });
    double md5 = Best(5, [&] { norvale::Md5::Digest(bytes.data(), bytes.size(), digest); });
    std::printf("%ls: %.1f MB, verdict %d (%s)\n", argv[i], mb, verdict, ok ? "ok" : "failed");
    std::printf("  VerifyImageSignature  %8.2f ms  %7.1f MB/s\n", verify * 1000, mb / verify);
    std::printf("  VerifyImage in memory %8.2f ms  %7.1f MB/s\n", in_memory * 1000, mb / in_memory);
    std::printf("  SHA-256 in memory     %8.2f ms  %7.1f MB/s\n", sha * 1000, mb / sha);
    std::printf("  MD5 in memory         %8.2f ms  %7.1f MB/s\n", md5 * 1000, mb / md5);
  }
  return 0;
}
