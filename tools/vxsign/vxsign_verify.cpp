// The host side of the installer's trust check: the same parser, digests and
// RSA opening the installer runs, fed with the public halves of the key files.
#include "vxsign_verify.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <vector>

#include "payload/image/image_keys.h"
#include "payload/image/image_last_error.h"
#include "payload/image/image_reader.h"
#include "payload/image/image_verify.h"
#include "vxsign_keys.h"

namespace vxsign {
namespace {

// FILETIME counts 100 ns steps from 1601; Unix time seconds from 1970.
constexpr uint64_t kUnixEpochAsFiletime = 116444736000000000ull;

struct LoadedKey {
  std::vector<uint8_t> modulus;
  std::vector<uint8_t> exponent;
  norvale::RsaPublicKeyView View() const {
    return {modulus.data(), modulus.size(), exponent.data(), exponent.size()};
  }
};

bool LoadPublic(const std::string& dir, const char* name, LoadedKey* out) {
  UniquePkey key = LoadKey(dir, name);
  return key && PublicNumbers(key.get(), &out->modulus, &out->exponent);
}

}  // namespace

bool VerifyFile(const std::string& keys_dir, const std::string& path) {
  LoadedKey block, production, test, resource, machine;
  if (!LoadPublic(keys_dir, "block", &block) || !LoadPublic(keys_dir, "production", &production) ||
      !LoadPublic(keys_dir, "test", &test) || !LoadPublic(keys_dir, "resource", &resource) ||
      !LoadPublic(keys_dir, "machine", &machine))
    return false;
  const norvale::ImageKeys keys = {block.View(), production.View(), test.View(), resource.View(), machine.View()};
  std::vector<uint8_t> image;
  if (!ReadFile(path, &image)) return false;

  norvale::VerifyEnvironment env;
  env.keys = &keys;
  env.now = uint64_t(std::time(nullptr)) * 10000000ull + kUnixEpochAsFiletime;
  // No machine authorization on the build machine: a test signature counts as absent, as on a user's.
  norvale::CMemoryImageReader reader(image.data(), image.size());
  std::vector<uint8_t> work(norvale::kImageWorkBufferSize);
  norvale::ImageSignatureResult result;
  result.buffer = work.data();
  result.buffer_size = norvale::kImageWorkBufferSize;
  int verdict = 0;
  if (!norvale::VerifyImage(reader, env, &result, &verdict)) {
    auto error = norvale::GetImageLastError();
    std::printf("%s: no verdict (%s:%d %s)\n", path.c_str(), error.unit, error.line, error.text);
    return false;
  }
  std::printf("%s: verdict %d, kind %d\n", path.c_str(), verdict, int(result.kind));
  return (verdict == 2 || verdict == 3) && result.kind != norvale::kImageKindResource;
}

}  // namespace vxsign
