// The referral link: encrypted here with the test's public key, decrypted on
// the host by the endpoint with the private key.
#include <gtest/gtest.h>

#include <windows.h>

#include "common/wstr.h"
#include "report/ref_link.h"
#include "report/report_endpoint.h"

namespace norvale {
namespace {

std::wstring PublicKey() {
  HANDLE file = CreateFileW(L"C:\\report\\ref-public.txt", GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  char buffer[4096] = {};
  DWORD got = 0;
  if (file != INVALID_HANDLE_VALUE) {
    ReadFile(file, buffer, sizeof(buffer) - 1, &got, nullptr);
    CloseHandle(file);
  }
  return Utf8ToWide(std::string(buffer, got));
}

TEST(RefLink, HostDecryptsWhatTheInstallerEncrypted) {
  const std::wstring key = PublicKey();
  ASSERT_FALSE(key.empty());
  const std::wstring page = L"http://ref.example/r";
  const struct {
    const char* name;
    std::wstring mid, channel;
  } cases[] = {
      {"one block", L"0123456789abcdef0123456789abcdef", L"ab.1234.5678"},
      // 1024-bit key: 117 bytes a block, so this text takes three.
      {"several blocks", std::wstring(300, L'f'), L"101"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::wstring link = BuildRefLink(c.mid, c.channel, page, key);
    ASSERT_EQ(link.rfind(page + L"?", 0), 0u) << WideToUtf8(link);
    std::wstring text = link.substr(page.size() + 1);
    EXPECT_EQ(text.find_first_of(L"+&# "), std::wstring::npos) << "escaped for the query";
    EXPECT_EQ(test::Fetch("/decrypt.txt?" + WideToUtf8(text)),
              WideToUtf8(L"mid=" + c.mid + L"&ch=" + c.channel));
  }
}

TEST(RefLink, AnyMissingPartGivesNoLink) {
  const std::wstring key = PublicKey();
  EXPECT_EQ(BuildRefLink(L"", L"101", L"http://r/", key), L"");
  EXPECT_EQ(BuildRefLink(L"m", L"", L"http://r/", key), L"");
  EXPECT_EQ(BuildRefLink(L"m", L"101", L"", key), L"");
  EXPECT_EQ(BuildRefLink(L"m", L"101", L"http://r/", L""), L"");
  EXPECT_EQ(BuildRefLink(L"m", L"101", L"http://r/", L"bm90IGEga2V5"), L"") << "not a key";
  // The shipped configuration has neither "ref_link" nor "key".
  EXPECT_EQ(BuildRefLink(), L"");
}

}  // namespace
}  // namespace norvale
