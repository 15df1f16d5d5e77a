// Native sanitizer run of the image verifier: loads the public halves of the
// signing keys, checks a machine authorization record written by vxsign, then
// mutates each signed image and fails on a crash (the sanitizers abort) or on
// verdict 3 for a variant whose covered bytes changed.
//
//   vximagefuzz --keys <dir> [--seed N] [--count N] [--seconds S]
//               [--auth <file.reg> --identity <id>] image...
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "image_mutation.h"
#include "payload/image/VXCheckCertificate.h"

namespace {

using norvale::RsaPublicKeyView;

// Holds the modulus and exponent as big-endian bytes; View only points into the two vectors, so
// each PublicKey must outlive the views taken from it, which the locals of main do.
struct PublicKey {
  std::vector<uint8_t> n, e;
  RsaPublicKeyView View() const { return {n.data(), n.size(), e.data(), e.size()}; }
};

// Copies one named big-number parameter of the key into out as big-endian bytes with no leading
// zeros; returns false when the key lacks that parameter, and the BIGNUM is freed on every path
// after it was fetched.
bool Param(EVP_PKEY* key, const char* name, std::vector<uint8_t>* out) {
  BIGNUM* raw = nullptr;
  if (!EVP_PKEY_get_bn_param(key, name, &raw)) return false;
  std::unique_ptr<BIGNUM, void (*)(BIGNUM*)> bn(raw, BN_free);
  out->resize(size_t(BN_num_bytes(bn.get())));
  BN_bn2bin(bn.get(), out->data());
  return true;
}

// Reads dir/name.pem, which must parse as a PEM private key; only n and e are kept. A missing
// file, unparsable PEM or a key without RSA parameters gives false.
bool LoadPublic(const std::string& dir, const char* name, PublicKey* key) {
  std::string path = dir + "/" + name + ".pem";
  std::unique_ptr<FILE, int (*)(FILE*)> f(fopen(path.c_str(), "r"), fclose);
  if (!f) return false;
  std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> pkey(PEM_read_PrivateKey(f.get(), nullptr, nullptr, nullptr),
                                                       EVP_PKEY_free);
  return pkey && Param(pkey.get(), OSSL_PKEY_PARAM_RSA_N, &key->n) && Param(pkey.get(), OSSL_PKEY_PARAM_RSA_E, &key->e);
}

// An empty file still succeeds and leaves bytes empty.
bool ReadAll(const std::string& path, std::vector<uint8_t>* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// The two values of a .reg file written by `vxsign machine-auth`.
bool ReadAuthorization(const std::string& path, std::string* expiration, std::vector<uint8_t>* signature) {
  std::vector<uint8_t> raw;
  if (!ReadAll(path, &raw)) return false;
  std::string text(raw.begin(), raw.end());
  size_t at = text.find("\"ExpirationDate\"=\"");
  if (at == std::string::npos) return false;
  // 18 is the length of the quoted name, equals sign and opening quote just searched for; the date
  // runs to the next quote, or to the end of the text when none follows.
  at += 18;
  *expiration = text.substr(at, text.find('"', at) - at);
  at = text.find("\"Signature\"=hex:");
  if (at == std::string::npos) return false;
  signature->clear();
  // 16 skips the searched prefix. Each pair of hex digits gives one byte; commas, backslash
  // continuations, line breaks and spaces are skipped, and any other character ends the list. For
  // example, "0a,ff,\" then a line break and "  12" gives 0A FF 12. A lone last character is never
  // read.
  for (at += 16; at + 1 < text.size();) {
    if (std::isxdigit(static_cast<unsigned char>(text[at])) && std::isxdigit(static_cast<unsigned char>(text[at + 1]))) {
      signature->push_back(uint8_t(std::strtoul(text.substr(at, 2).c_str(), nullptr, 16)));
      at += 2;
    } else if (text[at] == ',' || text[at] == '\\' || text[at] == '\r' || text[at] == '\n' || text[at] == ' ') {
      ++at;
    } else {
      break;
    }
  }
  // A record with no signature byte counts as holding no authorization.
  return !signature->empty();
}

}  // namespace

int main(int argc, char** argv) {
  std::string keys_dir, auth_file, identity;
  uint64_t seed = 1, count = 5000;
  double seconds = 60;
  std::vector<std::string> images;
  // strtoull with base 0 also accepts 0x and leading-zero octal forms. Any other argument,
  // including a flag given last with no value, is taken as an image path.
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    bool has_value = i + 1 < argc;
    if (a == "--keys" && has_value) keys_dir = argv[++i];
    else if (a == "--seed" && has_value) seed = std::strtoull(argv[++i], nullptr, 0);
    else if (a == "--count" && has_value) count = std::strtoull(argv[++i], nullptr, 0);
    else if (a == "--seconds" && has_value) seconds = std::atof(argv[++i]);
    else if (a == "--auth" && has_value) auth_file = argv[++i];
    else if (a == "--identity" && has_value) identity = argv[++i];
    else images.push_back(a);
  }
  // Exit code 2 marks a setup error, 1 a check that failed.
  if (keys_dir.empty() || images.empty()) {
    std::fprintf(stderr, "usage: vximagefuzz --keys <dir> [--seed N] [--count N] [--seconds S] "
                         "[--auth <file.reg> --identity <id>] image...\n");
    return 2;
  }
  // All five keys are required; the views in keys point into these locals.
  PublicKey block, production, test, resource, machine;
  if (!LoadPublic(keys_dir, "block", &block) || !LoadPublic(keys_dir, "production", &production) ||
      !LoadPublic(keys_dir, "test", &test) || !LoadPublic(keys_dir, "resource", &resource) ||
      !LoadPublic(keys_dir, "machine", &machine)) {
    std::fprintf(stderr, "vximagefuzz: cannot load the keys in %s\n", keys_dir.c_str());
    return 2;
  }
  norvale::ImageKeys keys{block.View(), production.View(), test.View(), resource.View(), machine.View()};
  const uint64_t now = 134100000000000000ull;  // a fixed day in 2025, so runs repeat exactly
  int failures = 0;

  std::unique_ptr<norvale::IMachineAuthorization> authorization;
  if (!auth_file.empty()) {
    std::string expiration;
    std::vector<uint8_t> signature;
    if (!ReadAuthorization(auth_file, &expiration, &signature)) {
      std::fprintf(stderr, "vximagefuzz: %s holds no authorization\n", auth_file.c_str());
      return 2;
    }
    uint64_t expires = 0;
    // The result is not checked: when the date does not parse, expires stays 0 and the expired row
    // checks at time 1.
    norvale::ParseExpirationDate(expiration, &expires);
    struct Row {
      const char* what;
      std::string identity;
      uint64_t now;
      norvale::MachineAuthState expected;
    } rows[] = {
        {"this machine", identity, now, norvale::MachineAuthState::kValid},
        {"another machine", identity + "X", now, norvale::MachineAuthState::kAbsent},
        {"after the expiration date", identity, expires + 1, norvale::MachineAuthState::kExpired},
    };
    for (const auto& row : rows) {
      // A wrong row is counted but the image runs still go ahead.
      norvale::CStoredMachineAuthorization check(row.identity, expiration, signature, keys.machine, row.now);
      bool ok = check.Check() == row.expected;
      std::printf("authorization record, %s: %s\n", row.what, ok ? "as expected" : "WRONG");
      if (!ok) ++failures;
    }
    // When no --auth is given, authorization stays null and so does env.machine.
    authorization = std::make_unique<norvale::CStoredMachineAuthorization>(identity, expiration, signature,
                                                                           keys.machine, now);
  }

  norvale::VerifyEnvironment env;
  env.keys = &keys;
  env.now = now;
  env.machine = authorization.get();
  uint64_t total = 0;
  double total_seconds = 0;
  for (const auto& path : images) {
    std::vector<uint8_t> image;
    if (!ReadAll(path, &image)) {
      std::fprintf(stderr, "vximagefuzz: cannot read %s\n", path.c_str());
      return 2;
    }
    // The same seed, count and time budget are handed to each image separately.
    norvale::MutationStats stats = norvale::RunImageMutations(image, env, seed, count, seconds);
    total += stats.variants;
    total_seconds += stats.seconds;
    std::printf("%s: %llu variants in %.1f s, %llu without verdict, verdicts 0/1/2/3: %llu/%llu/%llu/%llu%s%s\n",
                path.c_str(), (unsigned long long)stats.variants, stats.seconds,
                (unsigned long long)stats.failed_calls, (unsigned long long)stats.verdicts[0],
                (unsigned long long)stats.verdicts[1], (unsigned long long)stats.verdicts[2],
                (unsigned long long)stats.verdicts[3], stats.false_accepts ? ", FALSE ACCEPT: " : "",
                stats.first_false_accept.c_str());
    // Failures counts wrong authorization rows plus images with at least one false accept; any
    // failure makes the exit code 1.
    if (stats.false_accepts) ++failures;
  }
  std::printf("total: %llu variants in %.1f s, %d failure(s)\n", (unsigned long long)total, total_seconds, failures);
  return failures ? 1 : 0;
}
