// MD5 known answers, chunked hashing, and the repeated finalisation that the
// machine identifier relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "common/md5.h"

namespace norvale {
namespace {

std::string HexOf(const std::string& text) {
  uint8_t digest[16];
  Md5::Digest(text.data(), text.size(), digest);
  return Md5::ToHex(digest);
}

TEST(Md5, Rfc1321TestSuite) {
  struct Case {
    const char* input;
    const char* expected;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) EXPECT_EQ(HexOf(c.input), c.expected) << "input: " << c.input;
}

TEST(Md5, ChunkedEqualsOneCall) {
  std::string data;
  for (int i = 0; i < 100000; ++i) data.push_back(static_cast<char>(i * 7 + (i >> 8)));
  uint8_t whole[16];
  Md5::Digest(data.data(), data.size(), whole);
  // Odd chunk sizes cross block boundaries at every offset.
  for (size_t chunk : {1u, 63u, 64u, 65u, 4096u, 32768u}) {
    Md5 md5;
    for (size_t pos = 0; pos < data.size(); pos += chunk)
      md5.Update(data.data() + pos, std::min(chunk, data.size() - pos));
    uint8_t part[16];
    md5.Final(part);
    EXPECT_EQ(Md5::ToHex(part), Md5::ToHex(whole)) << "chunk " << chunk;
  }
}

// The second finalisation: one block of (tail, first padding, 0x80, seven
// zeros), then 56 zero bytes and the count (len + first padding) * 8. The
// expected values were computed on the host with an independent Python
// reimplementation of that sequence (tools/md5_double_final.py).
TEST(Md5, SecondFinalContinuesFromFirst) {
  struct Case {
    const char* input;
    const char* first;
    const char* second;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e", "5d2735c78b4ad61d0f6b5933aef45e4f"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72", "ab32b7d610b8276088dc6cdcfe9adbf3"},
      // 60 bytes: the first padding crosses into a second block.
      {"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
       "1198000c11968f9368e02d6da57ec147", "54fc7119ad8257862c356385406a057c"},
  };
  for (const auto& c : cases) {
    Md5 md5;
    md5.Update(c.input, strlen(c.input));
    uint8_t d1[16], d2[16];
    md5.Final(d1);
    md5.Final(d2);
    EXPECT_EQ(Md5::ToHex(d1), c.first);
    EXPECT_EQ(Md5::ToHex(d2), c.second) << "input: " << c.input;
  }
}

}  // namespace
}  // namespace norvale
