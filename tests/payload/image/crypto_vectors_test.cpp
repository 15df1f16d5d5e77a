// Known answers for SHA-256 and the RSA public operation, with the expected
// values produced by OpenSSL on the build host (openssl dgst, pkeyutl) for a
// 1024-bit key generated there.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "payload/image/rsa_public.h"
#include "payload/image/sha256.h"

namespace norvale {
namespace {

// This reads two hex digits at a time, so "0a1f" gives {0x0a, 0x1f}. The `i + 1 < size` test drops
// a trailing odd digit.
std::vector<uint8_t> Hex(const std::string& text) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < text.size(); i += 2) out.push_back(uint8_t(std::stoul(text.substr(i, 2), nullptr, 16)));
  return out;
}

// Each byte becomes two lowercase digits, high nibble first, so 0xAB becomes "ab". This matches
// the lowercase expected strings.
std::string ToHex(const uint8_t* data, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    out.push_back(kDigits[data[i] >> 4]);
    out.push_back(kDigits[data[i] & 15]);
  }
  return out;
}

// These are big-endian hex strings. k_n is the modulus; the signature and result strings are the
// same length as it. k_rec_abc is the message the abc signature must open to, and k_base is the
// input for the raw public operation.
const char k_n[] = "c1549ed6ca126f37e766ea23dcf7e9ee1e0e522e1ab1c25955cc3bc6af10a2ca453bccd642926ffd6aa8d16c11109e6009f2a661ba1a632939c326a4fc1bcb4ef9c1578a7e6dd76343af8eba8ff71f211a297991dfcdc1de3c29ab3c7e87ac2bc8e4adf0d18189c378a8aed929fad3058208a93c17ee2dd604ac526a90711959";
const char k_sig_abc[] = "2363e86753a6680da14d426ceb667a573c6a3bf18f89db155172e070e2f7fea2b1f9f2e074c1ff769b591419a0d78cc1ffc2b70d1e097e50c1c0d6a3c91fea2998697a633edd096f61a21eabc34633e8887df48b5d83dcb6f98763d3a07166539c6a89e18b9cf54b66a2dbd13da9cdf1ed873dd1f43f9fb65ec93a3a0171400e";
const char k_rec_abc[] = "3031300d060960864801650304020105000420ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
const char k_sig16[] = "410d85c6a8a339d703adad287fd387836a1d077fa9e6bbefa7a3634af3a40e028e9f728eebcb00310d8b110cbf42eb35c788bd9125b71d21f08fc2682f6edacc428cb40a4be1fdcf1dc2dbd25384da7df1195c9b924453956784be9f1dd1867062199ab46b4db86d2bbed735a09833ca6aec55caa54e695fafd2c0fdbbf0efd6";
const char k_base[] = "00cae662172fd450bb0cd710a769079c05bfc5d8e35efa6576edc7d0377afdd4a2cae662172fd450bb0cd710a769079c05bfc5d8e35efa6576edc7d0377afdd4a2cae662172fd450bb0cd710a769079c05bfc5d8e35efa6576edc7d0377afdd4a200000000000000000000000000000000000000000000000000000000000000";
const char k_raw[] = "b1274aab1eebb3ae0a11cc3404f3cdc7912c33164a927f008289b17b0b3963daa5c433e00fe5f9b9b78734937a0db8b82c2b8df388123064b5caee4abfe45a827913711e09b20586748a72874412847afc2658d71b68ea1b9e06779af32e92b4fe8baf43d7602eba9faf8e365344a2630afc939badd87bee4a49d98d2e681afa";
const char k_bad_type2[] = "90ba89ac247e3b8d5587915e71c41050c85dec98647d7e5b71510cdbfe5219068426937d97c53b2ae9a49554177714994f3e9d2c79fb935b8d891f22b98ddbe9d3d74cfe8af6199e81d76ae466ff4564ede2d8c6f91440fcc9be74f72cab3a555c2fc301e4a0b66176d0899cb2cdc96b29bfcb4eb0a5eab1167d0412f7b28a74";
const char k_bad_short_ff[] = "03aff5bcf96816590cb17bf99d8068e805e0c4e68bd31a3e41f2671a70691cd648dc55dcc4a6798c32361d8c2457623bad994b5b0f390a07efeff3292e82acceaa90c9da322073ef0177bb87c6e8687967a7157ea4eb742d1e5489f939a7f354820698864607337b87256d5e20d2ba25e3b7a7f8f174ca3e715f78543d969e91";
const char k_bad_no_sep[] = "83f70b0ffae83fb1d69b6576b80b6f3fdfaf23d8e81000c3702858680ad6dbe65c7ba52e375923a08217dcaea5c86465aa04a7e244540139210c188d163555807067ae6b8b6a47f5e6b0fdca5c763074b83f757280c567d2f7cec2bf436871295b558b8f514fd5864f31009d1a7dfbf2e1c69e990708210584fa1958d7e7735a";
const char k_ok_empty[] = "19d90e84895ea9d223bbc4f0526cfbc890f442669b64ab570b5cf8a9406ef461bf69c491513c851d18d9e8289806c617b3e3de346d98eec4bc64015b409ac68757ad2518ec49870930919482ff7021fb9f4a9cdbbb306a6ff0decf19843f9ab1102255c1df1512023e20b95ae32c1d20e80d45b18efbc2cb3b21e5199da77ce0";

// The one-shot Digest and the incremental Update/Final must both give the published answer for
// every input and every way of splitting it.
TEST(Sha256, KnownAnswers) {
  std::string million(1000000, 'a');
  std::string pattern;
  // This fills 100000 bytes, which is not a multiple of 64, with varying values. For example, i =
  // 300 gives (2100 + 1) & 255 = 53.
  for (int i = 0; i < 100000; ++i) pattern.push_back(char((i * 7 + (i >> 8)) & 255));
  struct Case {
    std::string input;
    const char* expected;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",  // two blocks after padding
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {million, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      {pattern, "55af394c980c7a7fb68aa904c4afdd93d76e5f826487105fc06f92a25bab8cbe"},
  };
  // The empty input runs no Update in the pieced loop below, so Final on a fresh object alone must
  // give the empty-input digest.
  for (const auto& c : cases) {
    uint8_t digest[32];
    Sha256::Digest(c.input.data(), c.input.size(), digest);
    EXPECT_EQ(ToHex(digest, 32), c.expected) << "length " << c.input.size();
    // The same bytes in uneven pieces that cross block boundaries.
    for (size_t piece : {1u, 55u, 64u, 65u, 32768u}) {
      Sha256 sha;
      for (size_t pos = 0; pos < c.input.size(); pos += piece)
        sha.Update(c.input.data() + pos, std::min(piece, c.input.size() - pos));
      sha.Final(digest);
      EXPECT_EQ(ToHex(digest, 32), c.expected) << "length " << c.input.size() << " piece " << piece;
    }
  }
}

// RsaModExp raises the base to e modulo n and writes a result exactly as long as n. The exponent
// bytes 01 00 01 are 65537 in big-endian order.
TEST(Rsa, PublicOperationMatchesOpenSsl) {
  std::vector<uint8_t> n = Hex(k_n), base = Hex(k_base), out(n.size());
  const uint8_t e[] = {0x01, 0x00, 0x01};
  ASSERT_TRUE(RsaModExp(base.data(), base.size(), e, sizeof(e), n.data(), n.size(), out.data()));
  EXPECT_EQ(ToHex(out.data(), out.size()), k_raw);
  // Not below the modulus, or an even modulus: refused.
  EXPECT_FALSE(RsaModExp(n.data(), n.size(), e, sizeof(e), n.data(), n.size(), out.data()));
  std::vector<uint8_t> even = n;
  // The last byte is the least significant one in big-endian order, so clearing its low bit makes
  // the modulus even.
  even.back() &= 0xFE;
  EXPECT_FALSE(RsaModExp(base.data(), base.size(), e, sizeof(e), even.data(), even.size(), out.data()));
}

// Odd sizes: short top limbs, a leading zero byte, sizes not a multiple of
// four bytes (expected values from Python's pow on the build host).
TEST(Rsa, ModExpOddSizes) {
  // The moduli are 5, 9, 12, 33 and 9 bytes long, the last with a leading zero byte. Because the
  // output is as long as the modulus, the expected results keep their leading zero bytes, as in
  // "0036afc116".
  struct Case {
    const char* modulus;
    const char* base;
    const char* exponent;
    const char* expected;
  } cases[] = {
      {"0152e6b439", "008e84e36f", "a66513270e", "0036afc116"},
      {"01128b2f330c5c7fd1", "00f13981c8c24c0c2e", "955d9dc9f8", "008ac33670dae8cc42"},
      {"ff81e74ee8e25d940ed90475", "1600a35a099950d836f675cc", "6b6f03675a", "9c280b4cf4dc16bbb49f2fd3"},
      {"8090c192cfd3ac94af0f21ddb66cad4a268d116ece1738f7d93d9c172411e20b8f",
       "127f149e221ef078fa861d6b3b33f22c8f145f446a21ed3880b4eff9390dcf7094", "6595e60af5",
       "32914ff6aa1898ed2f9d4987e13b7abc6f5302ff95ef57d8dabdb2167de9988d9b"},
      {"009cf9ebda0cb1e29d", "000becd7b03898d190", "db8e81973e", "001d3812ddf12da8b7"},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> n = Hex(c.modulus), b = Hex(c.base), e = Hex(c.exponent), out(n.size());
    ASSERT_TRUE(RsaModExp(b.data(), b.size(), e.data(), e.size(), n.data(), n.size(), out.data())) << c.modulus;
    EXPECT_EQ(ToHex(out.data(), out.size()), c.expected) << c.modulus;
  }
}

TEST(Rsa, OpensBlockTypeOneOnly) {
  std::vector<uint8_t> n = Hex(k_n);
  const uint8_t e[] = {0x01, 0x00, 0x01};
  // The view points into `n` and `e` without copying them, so both must outlive `key`.
  RsaPublicKeyView key{n.data(), n.size(), e, sizeof(e)};
  std::vector<uint8_t> sixteen;
  for (uint8_t i = 0; i < 16; ++i) sixteen.push_back(i);
  std::vector<uint8_t> flipped = Hex(k_sig_abc);
  // One bit changed anywhere in the signature changes the whole recovered block, so it must fail
  // to open.
  flipped[60] ^= 1;
  std::vector<uint8_t> short_sig = Hex(k_sig_abc);
  // This leaves a 127-byte signature against the 128-byte modulus.
  short_sig.pop_back();
  struct Case {
    const char* what;
    std::vector<uint8_t> signature;
    bool opens;
    std::vector<uint8_t> message;
  } cases[] = {
      {"OpenSSL SHA-256 signature of abc", Hex(k_sig_abc), true, Hex(k_rec_abc)},
      {"OpenSSL raw 16-byte signature", Hex(k_sig16), true, sixteen},
      {"empty message after the separator", Hex(k_ok_empty), true, {}},
      {"one bit flipped", flipped, false, {}},
      {"one byte short", short_sig, false, {}},
      {"block type 2", Hex(k_bad_type2), false, {}},
      {"only seven FF bytes", Hex(k_bad_short_ff), false, {}},
      {"no zero separator", Hex(k_bad_no_sep), false, {}},
      {"the modulus itself", n, false, {}},
  };
  for (const auto& c : cases) {
    // The message starts with a stray 0xEE byte, so a successful open must replace it, not append
    // to it. In the empty-message case it must end up empty.
    std::vector<uint8_t> message = {0xEE};
    EXPECT_EQ(RsaOpenSignature(key, c.signature.data(), c.signature.size(), &message), c.opens) << c.what;
    if (c.opens) {
      EXPECT_EQ(message, c.message) << c.what;
    }
  }
}

}  // namespace
}  // namespace norvale
