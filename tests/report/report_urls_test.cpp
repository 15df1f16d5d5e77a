// The report addresses and the escaping of their values.
#include <gtest/gtest.h>

#include "report/report_urls.h"

namespace norvale {
namespace {

// Letters, digits, '.', '-', '_' and '~' pass unchanged; '&', '#', ' ', '%', '+' and tab become
// %XX in upper-case hex, and non-ASCII text is escaped byte by byte from its UTF-8, so a surrogate
// pair becomes one four-byte character.
TEST(ReportUrls, EscapingTouchesOnlyWhatWouldBreakTheQuery) {
  const struct {
    const wchar_t* value;
    const wchar_t* sent;
  } rows[] = {
      {L"0123456789abcdef0123456789ABCDEF", L"0123456789abcdef0123456789ABCDEF"},  // mid as is
      {L"26.1.0.2200", L"26.1.0.2200"},
      {L"6.1-x64", L"6.1-x64"},
      {L"ab.1234.5678", L"ab.1234.5678"},
      {L"zh-CN", L"zh-CN"},
      {L"a_b~c.d-e", L"a_b~c.d-e"},
      {L"x&ue=0", L"x%26ue=0"},          // would smuggle in a parameter
      {L"ch#frag", L"ch%23frag"},        // would cut the query off
      {L"my file.dll", L"my%20file.dll"},
      {L"100%", L"100%25"},
      {L"a+b", L"a%2Bb"},                // servers read '+' as a blank
      {L"\x00E9t\x00E9", L"%C3%A9t%C3%A9"},  // UTF-8 of non-ASCII
      {L"\xD83D\xDE00", L"%F0%9F%98%80"},    // one character outside the BMP
      {L"tab\there", L"tab%09here"},
  };
  for (const auto& r : rows) EXPECT_EQ(EscapeQueryValue(r.value), r.sent) << r.sent;
}

// Every address carries the same fields in the order mid, ver, lan, os, ch; install adds ue=1 or
// ue=0, update adds nothing, the failure report puts id=<code>& first, and the damaged-file report
// puts the escaped f and re=y or re=n before them.
TEST(ReportUrls, AddressesAndTheirKeys) {
  ProductInfo info;
  info.machine_id = L"00112233445566778899aabbccddeeff";
  info.version = L"26.1.0.2200";
  info.language = L"en";
  info.os_text = L"6.1-x64";
  info.channel = L"101";
  const ReportFields f = ReportFieldsOf(info);
  const std::wstring base = L"http://r.example/safei18n/";
  const std::wstring common =
      L"mid=00112233445566778899aabbccddeeff&ver=26.1.0.2200&lan=en&os=6.1-x64&ch=101";
  EXPECT_EQ(InstallReportUrl(base, f, true), base + L"ins.htm?" + common + L"&ue=1");
  EXPECT_EQ(InstallReportUrl(base, f, false), base + L"ins.htm?" + common + L"&ue=0");
  EXPECT_EQ(UpdateReportUrl(base, f), base + L"up.htm?" + common);
  // The failure address takes its link as given, '?' included, not the base.
  EXPECT_EQ(FailureReportUrl(L"http://r.example/install/ins_err.htm?", 117, f),
            L"http://r.example/install/ins_err.htm?id=117&" + common);
  EXPECT_EQ(DamagedFileReportUrl(base, L"x.dll", true, f),
            base + L"nosign.htm?f=x.dll&re=y&" + common);
  EXPECT_EQ(DamagedFileReportUrl(base, L"x y.dll", false, f),
            base + L"nosign.htm?f=x%20y.dll&re=n&" + common);
}

}  // namespace
}  // namespace norvale
