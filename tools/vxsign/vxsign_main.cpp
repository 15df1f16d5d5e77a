// vxsign: the maker's image signing tool (host side).
//
//   vxsign genkeys <dir>
//   vxsign pubsource <keysdir> <out.cpp>
//   vxsign privsource <keysdir> <keyname> <out.cpp>
//   vxsign sign --keys <dir> --carrier block|cert1|cert2|cert3|resource
//               [--expiry "YYYY-MM-DD hh:mm:ss"|<FILETIME>] [--key-id N] [--out <file>] <pe-file>
//   vxsign machine-auth --keys <dir> --machine <identity> --expires "YYYY-MM-DD hh:mm:ss" --out <file.reg>
//   vxsign verify --keys <dir> <pe-file>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "payload/image/VXCheckCertificate.h"
#include "vxsign_carriers.h"
#include "vxsign_keys.h"
#include "vxsign_verify.h"

namespace vxsign {
namespace {

// Exit code 2 marks a bad invocation, while 1 marks a failed operation.
int Usage() {
  std::fprintf(stderr,
               "usage: vxsign genkeys <dir>\n"
               "       vxsign pubsource <keysdir> <out.cpp>\n"
               "       vxsign privsource <keysdir> <keyname> <out.cpp>\n"
               "       vxsign sign --keys <dir> --carrier block|cert1|cert2|cert3|resource\n"
               "                   [--expiry <date>|<filetime>] [--key-id N] [--out <file>] <pe-file>\n"
               "       vxsign machine-auth --keys <dir> --machine <identity> --expires <date> --out <file.reg>\n"
               "       vxsign verify --keys <dir> <pe-file>\n");
  return 2;
}

// --name value pairs and the positional arguments left over.
bool SplitOptions(int argc, char** argv, int first, std::map<std::string, std::string>* options,
                  std::vector<std::string>* positional) {
  // Every argument starting with "--" takes the next argument as its value, even if that value
  // also starts with "--". A trailing option fails, and a repeated option keeps its last value.
  // For ["--keys", "k", "a.exe"], keys is "k" and a.exe is positional.
  for (int i = first; i < argc; ++i) {
    if (std::strncmp(argv[i], "--", 2) == 0) {
      if (i + 1 >= argc) return false;
      (*options)[argv[i] + 2] = argv[i + 1];
      ++i;
    } else {
      positional->push_back(argv[i]);
    }
  }
  return true;
}

// The date form is tried first. Otherwise strtoull with base 0 accepts decimal, 0x hex or
// leading-0 octal. The whole text must be consumed, and an empty string is rejected.
bool ParseExpiry(const std::string& text, uint64_t* filetime) {
  if (norvale::ParseExpirationDate(text, filetime)) return true;
  char* end = nullptr;
  *filetime = std::strtoull(text.c_str(), &end, 0);
  return !text.empty() && end && *end == 0;
}

// Both slash kinds count as separators, so "out\\x.sys" gives "x.sys".
std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int Sign(const std::map<std::string, std::string>& options, const std::vector<std::string>& positional) {
  auto get = [&](const char* name) {
    auto it = options.find(name);
    return it == options.end() ? std::string() : it->second;
  };
  std::string keys = get("keys"), carrier = get("carrier");
  if (keys.empty() || carrier.empty() || positional.size() != 1) return Usage();
  const std::string& input = positional[0];
  // Without --out the input file is signed in place.
  std::string output = get("out").empty() ? input : get("out");
  uint64_t expiry = 0;
  if (!get("expiry").empty() && !ParseExpiry(get("expiry"), &expiry)) {
    std::fprintf(stderr, "vxsign: bad expiry %s\n", get("expiry").c_str());
    return 2;
  }
  std::vector<uint8_t> image;
  if (!ReadFile(input, &image)) return 1;
  bool ok = false;
  if (carrier == "block") {
    UniquePkey key = LoadKey(keys, "block");
    // The key id defaults to 1. atoi turns non-numeric text into 0, and the result is cut to 16
    // bits.
    uint16_t key_id = get("key-id").empty() ? 1 : uint16_t(std::atoi(get("key-id").c_str()));
    ok = key && SignBlock(&image, key.get(), key_id);
  } else if (carrier == "cert1" || carrier == "cert2" || carrier == "cert3") {
    // The digit after "cert" is the signature type, so "cert2" gives 2. Type 1 uses the test key,
    // and types 2 and 3 use the production key.
    uint16_t type = uint16_t(carrier[4] - '0');
    UniquePkey key = LoadKey(keys, type == 1 ? "test" : "production");
    // The name recorded in the certificate comes from the output path, not the input.
    ok = key && SignCertificate(&image, key.get(), type, expiry, BaseName(output));
  } else if (carrier == "resource") {
    UniquePkey key = LoadKey(keys, "resource");
    ok = key && SignResource(&image, key.get());
  } else {
    return Usage();
  }
  if (!ok) {
    std::fprintf(stderr, "vxsign: signing %s with %s failed\n", input.c_str(), carrier.c_str());
    return 1;
  }
  // The file is written only after signing succeeds, so a failure leaves both input and output
  // untouched.
  return WriteFileAtomically(output, image) ? 0 : 1;
}

int MachineAuth(const std::map<std::string, std::string>& options) {
  auto it_keys = options.find("keys"), it_machine = options.find("machine"), it_expires = options.find("expires"),
       it_out = options.find("out");
  if (it_keys == options.end() || it_machine == options.end() || it_expires == options.end() ||
      it_out == options.end())
    return Usage();
  // The date is parsed only to validate it. The original text goes into both the signed message
  // and the registry value, so it must be written exactly as the verifier will read it.
  uint64_t unused = 0;
  if (!norvale::ParseExpirationDate(it_expires->second, &unused)) {
    std::fprintf(stderr, "vxsign: --expires must read YYYY-MM-DD hh:mm:ss\n");
    return 2;
  }
  UniquePkey key = LoadKey(it_keys->second, "machine");
  std::vector<uint8_t> signature;
  if (!key ||
      !SignSha256(key.get(), norvale::MachineAuthorizationMessage(it_machine->second, it_expires->second),
                  &signature))
    return 1;
  // The output is a .reg file with CRLF line endings that sets ExpirationDate and a binary
  // Signature under one key.
  std::string text =
      "Windows Registry Editor Version 5.00\r\n\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\NorvaleVantaSecurity\\TestSigning]\r\n"
      "\"ExpirationDate\"=\"" + it_expires->second + "\"\r\n\"Signature\"=hex:";
  // Bytes are written as comma-separated hex. After every 24th byte a backslash continuation
  // starts a new indented line, and there is no comma after the last byte.
  for (size_t i = 0; i < signature.size(); ++i) {
    char hex[4];
    std::snprintf(hex, sizeof(hex), "%02x", signature[i]);
    text += hex;
    if (i + 1 < signature.size()) text += (i % 24 == 23) ? ",\\\r\n  " : ",";
  }
  text += "\r\n";
  return WriteText(it_out->second, text) ? 0 : 1;
}

int Run(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string command = argv[1];
  // These three commands match only on an exact argument count. Any other count falls through to
  // option parsing and ends in Usage.
  if (command == "genkeys" && argc == 3) return GenerateKeys(argv[2]) ? 0 : 1;
  if (command == "pubsource" && argc == 4) return WritePublicSource(argv[2], argv[3]) ? 0 : 1;
  if (command == "privsource" && argc == 5) return WritePrivateSource(argv[2], argv[3], argv[4]) ? 0 : 1;
  std::map<std::string, std::string> options;
  std::vector<std::string> positional;
  if (!SplitOptions(argc, argv, 2, &options, &positional)) return Usage();
  if (command == "sign") return Sign(options, positional);
  // machine-auth takes options only, so any positional argument makes it print usage.
  if (command == "machine-auth" && positional.empty()) return MachineAuth(options);
  // verify exits 0 only when VerifyFile accepts the file.
  if (command == "verify" && positional.size() == 1 && options.count("keys"))
    return VerifyFile(options["keys"], positional[0]) ? 0 : 1;
  return Usage();
}

}  // namespace
}  // namespace vxsign

int main(int argc, char** argv) { return vxsign::Run(argc, argv); }
