// Benchmark of the resource container: decode time of a packed file and the
// throughput of the project's MD5. Built for Win32 (decode and MD5, run under
// Wine) and natively (MD5 only, to compare with the host's md5sum).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/md5.h"
#ifdef _WIN32
#include "payload/container.h"
#endif

namespace {

using Clock = std::chrono::steady_clock;

// Reads the whole file as raw bytes; a missing or unreadable file gives an empty string, which
// main treats as failure.
std::string ReadAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Calls f once per run, timing each call in milliseconds, and returns the times sorted ascending
// so Report can take the best from the front and the median from the middle.
template <typename F>
std::vector<double> TimeRuns(int runs, F f) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    f();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms;
}

void Report(const char* what, const std::vector<double>& ms, double megabytes) {
  // With 9 runs the median is ms[4], the fifth of nine; the MB/s figure divides the size by the
  // median in seconds, so 50 MB at a 250 ms median reads 200 MB/s.
  const double median = ms[ms.size() / 2];
  std::printf("%-34s best %8.2f ms  median %8.2f ms  %8.1f MB/s (median)\n", what, ms.front(),
              median, megabytes / (median / 1000.0));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_container <file to hash> [container]\n");
    return 2;
  }
  const std::string data = ReadAll(argv[1]);
  // An empty input also ends here, so no figure is ever computed for zero bytes.
  if (data.empty()) return 1;
  uint8_t digest[16];
  Report("md5 (src/common/md5)", TimeRuns(9, [&] { norvale::Md5::Digest(data.data(), data.size(), digest); }),
         data.size() / 1e6);
  std::printf("md5 of %s: %s\n", argv[1], norvale::Md5::ToHex(digest).c_str());

#ifdef _WIN32
  if (argc >= 3) {
    const std::string container = ReadAll(argv[2]);
    std::unique_ptr<uint8_t[]> out;
    size_t out_size = 0;
    // One untimed decode first checks that the container decodes at all and sets out_size, which
    // gives the throughput its size: the decoded bytes, not the packed ones.
    int code = norvale::DecodeContainer(container.data(), container.size(), &out, &out_size);
    if (code != 0) {
      std::fprintf(stderr, "decode failed: %d\n", code);
      return 1;
    }
    // The timed decodes ignore their result codes; the first decode already proved the container
    // valid.
    Report("container decode (LZMA + MD5)", TimeRuns(15, [&] {
             norvale::DecodeContainer(container.data(), container.size(), &out, &out_size);
           }),
           out_size / 1e6);
    std::printf("container %zu bytes -> %zu bytes\n", container.size(), out_size);
  }
#endif
  return 0;
}
