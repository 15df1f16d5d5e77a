// The machine identifier's digest text against independently computed values,
// and the remembered registry value with its check half on the real registry.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "common/unique_handle.h"
#include "report/machine_id.h"
#include "report/machine_id_hardware.h"

namespace norvale {
namespace {

// Cycles a to z, so Alphabet(28) is the alphabet followed by "ab"; the lengths used sit on MD5's
// padding boundaries of 55, 56, 63 and 64 bytes.
std::string Alphabet(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>('a' + i % 26));
  return s;
}

// Expected values come from tools/md5_double_final.py, a separate pure-Python
// model of the double finalisation.
TEST(DigestText, KnownAnswers) {
  struct Case {
    std::string text;
    const char* digest;
    const char* why;
  } cases[] = {
      {"", "5d2735c78b4ad61d0f6b5933aef45e4f", "empty input: one padding block each time"},
      {"abc", "ab32b7d610b8276088dc6cdcfe9adbf3", "short input, not MD5 900150..."},
      {Alphabet(55), "cc67267878b28cb1c375e8a11f1a7de4", "first padding of one byte"},
      {Alphabet(56), "5a885e195f1955069f5cb0fd88a0729a", "first padding spills into a new block"},
      {Alphabet(63), "832e3cd9df50233cacd5057c99c5b363", "one byte short of a block"},
      {Alphabet(64), "189f3da40aae893e81dac75ca2c1d707", "exactly one block"},
      {Alphabet(119), "25112cad6fc58331c5120938ee609ead", "two blocks minus padding"},
      {"Mid2Failed", "30908dae359c9665d70190674e7dc5a0", "the fallback hardware text"},
      {std::string(259, 'y'), "e589bc63c1791887c320641ded44590b", "the longest input that counts"},
      {std::string(300, 'y'), "e589bc63c1791887c320641ded44590b", "cut to its first 259 bytes"},
  };
  for (const auto& c : cases) EXPECT_EQ(DigestText(c.text), c.digest) << c.why;
}

// Empty hardware text yields the digest of the fallback text and is marked not rememberable, so it
// never reaches the registry; real hardware text is remembered.
TEST(DigestText, FallbackIsNeverRemembered) {
  ComputedId fallback = ComputeMachineId("");
  EXPECT_EQ(fallback.id, DigestText("Mid2Failed"));
  EXPECT_FALSE(fallback.rememberable);
  ComputedId real = ComputeMachineId("GenuineIntel:bfebfbff");
  EXPECT_EQ(real.id, "4a1ee4f255cc82a3373e7ea1bc88a46c");
  EXPECT_TRUE(real.rememberable);
}

// TearDown removes the key so each test starts with no remembered value.
class RememberedId : public ::testing::Test {
 protected:
  void TearDown() override { RegDeleteKeyA(HKEY_LOCAL_MACHINE, kMachineIdKey); }

  // Stores exactly these characters, without a terminator.
  static void Store(const std::string& value) {
    UniqueHkey key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kMachineIdKey, 0, nullptr, 0, KEY_SET_VALUE,
                              nullptr, key.put(), nullptr),
              ERROR_SUCCESS);
    // Widening byte by byte holds only for ASCII, which every stored case here is.
    std::wstring wide(value.begin(), value.end());
    // The byte count excludes a terminator: 64 characters give 128 bytes.
    ASSERT_EQ(RegSetValueExW(key.get(), L"mid", 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(wide.data()),
                             static_cast<DWORD>(wide.size() * sizeof(wchar_t))),
              ERROR_SUCCESS);
  }

  // The stored text up to its terminator (the registry itself counts a NUL
  // that follows the written characters, so the length cannot tell more).
  static std::string Stored() {
    UniqueHkey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\NorvaleSafe\\Liveup", 0, KEY_QUERY_VALUE,
                      key.put()) != ERROR_SUCCESS)
      return "<no key>";
    wchar_t data[1024] = {};
    DWORD size = sizeof(data);
    DWORD type = 0;
    if (RegQueryValueExW(key.get(), L"mid", nullptr, &type, reinterpret_cast<BYTE*>(data),
                         &size) != ERROR_SUCCESS || type != REG_SZ)
      return "<no value>";
    // The size is in bytes, so 128 becomes 64 characters, then the text is cut at its first NUL
    // within that length.
    std::wstring text(data, size / sizeof(wchar_t));
    return std::string(text.begin(), text.begin() + wcsnlen(text.c_str(), text.size()));
  }

  // The zeroed 64-byte buffer keeps the 32-character result terminated.
  static std::string Build() {
    char buffer[64] = {};
    BuildMachineId(buffer, sizeof(buffer));
    return buffer;
  }
};

// A remembered value is 32 identifier characters followed by 32 characters of the identifier's own
// digest; any other length or check is rejected.
TEST_F(RememberedId, AcceptsOnlySixtyFourCharactersWithTheirCheck) {
  // Computed before the loop; every rejected case must return it and store it with its check.
  const std::string fresh = ComputeMachineId(ReadHardwareString()).id;
  const std::string candidate = "0123456789abcdef0123456789abcdef";
  std::string check = DigestText(candidate);
  std::string upper_check = check;
  for (auto& c : upper_check) c = static_cast<char>(toupper(c));
  struct Case {
    std::string stored;
    bool accepted;
    const char* why;
  } cases[] = {
      {candidate + check, true, "a value this program wrote"},
      {candidate + upper_check, true, "the check half compares ignoring case"},
      {candidate + check.substr(0, 31), false, "63 characters"},
      {candidate + check + "0", false, "65 characters"},
      {candidate + DigestText("other"), false, "a check half of something else"},
  };
  for (const auto& c : cases) {
    Store(c.stored);
    std::string id = Build();
    if (c.accepted) {
      EXPECT_EQ(id, candidate) << c.why;
      EXPECT_EQ(Stored(), c.stored) << c.why << ": an accepted value is left as it is";
    } else {
      EXPECT_EQ(id, fresh) << c.why;
      // Replaced by the fresh identifier and its check, 64 bytes without a NUL.
      EXPECT_EQ(Stored(), fresh + DigestText(fresh)) << c.why;
    }
  }
}

// Deleting the key first forces a fresh computation; the second Build must return the same value
// read back from the registry.
TEST_F(RememberedId, ComputedOnceThenRemembered) {
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, kMachineIdKey);
  std::string first = Build();
  ASSERT_EQ(first.size(), 32u);
  EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(Stored(), first + DigestText(first));
  EXPECT_EQ(Build(), first);
}

// 32 bytes hold the 32 characters but no terminator, so the buffer must stay untouched; a null
// buffer must simply be ignored.
TEST_F(RememberedId, BuffersTooSmallAreLeftAlone) {
  char small[32];
  std::memset(small, '#', sizeof(small));
  BuildMachineId(small, sizeof(small));  // no room for the terminator
  EXPECT_EQ(small[0], '#');
  BuildMachineId(nullptr, 64);

  wchar_t wide[100];
  EXPECT_EQ(GetMachineId(nullptr, 100), 0);
  EXPECT_EQ(GetMachineId(wide, 0), 0);
  ASSERT_EQ(GetMachineId(wide, 100), 1);
  const std::string narrow = Build();
  EXPECT_EQ(std::wstring(wide), std::wstring(narrow.begin(), narrow.end()));
  // GetMachineId returns 1 and truncates to size minus one characters plus a terminator: 10 gives
  // the first 9.
  wchar_t cut[10];
  ASSERT_EQ(GetMachineId(cut, 10), 1);
  EXPECT_EQ(std::wstring(cut), std::wstring(narrow.begin(), narrow.begin() + 9));
}

}  // namespace
}  // namespace norvale
