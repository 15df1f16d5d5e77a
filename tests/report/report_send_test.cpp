// Reports against the real endpoint on 127.0.0.1: what is sent, and how long
// a slow, silent or missing endpoint can hold the installer.
#include <gtest/gtest.h>

#include <windows.h>

#include "common/product_info.h"
#include "common/reg_key.h"
#include "common/wstr.h"
#include "config/installer_config.h"
#include "install/procedure/install_proc.h"
#include "report/report_endpoint.h"
#include "report/report_request.h"
#include "report/report_result.h"
#include "report/url_settings.h"

namespace norvale {
namespace {

// Each case allows the send 4000 ms, then checks it returned true, took no longer than at_most_ms,
// and that the endpoint logged exactly the expected request line, or nothing when no port listens;
// a closed port gives true too.
TEST(ReportRequest, EndpointAnswersSlowlyNeverOrNotAtAll) {
  const std::wstring server = test::ReportServerUrl();
  const std::wstring closed = FormatW(L"http://127.0.0.1:%d/", test::ClosedPort());
  const struct {
    const char* name;
    std::wstring url;
    DWORD wait_ms;
    DWORD at_most_ms;
    const char* request;  // the request line the endpoint saw, null: none
  } cases[] = {
      {"answered at once", server + L"fast/a.htm?x=1", 4000, 1500, "GET /fast/a.htm?x=1 HTTP/1.1"},
      // No progress arrives while the answer is awaited, so the caller's wait ends it.
      {"answered after 20 s", server + L"slow/b.htm", 4000, 5000,
       "GET /slow/b.htm HTTP/1.1"},
      {"never answered: the caller's wait", server + L"never/c.htm", 4000, 5000,
       "GET /never/c.htm HTTP/1.1"},
      {"nothing listening", closed + L"d.htm", 4000, 1500, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied before each case so ReportRequests sees only this case's request.
    test::ClearReportRequests();
    DWORD start = GetTickCount();
    EXPECT_TRUE(SendReportRequest(c.url, c.wait_ms));
    // Unsigned subtraction keeps the duration right across a tick wraparound.
    DWORD took = GetTickCount() - start;
    EXPECT_LE(took, c.at_most_ms);
    std::vector<std::string> requests = test::ReportRequests();
    if (c.request) {
      ASSERT_EQ(requests.size(), 1u);
      EXPECT_EQ(requests[0], c.request);
    } else {
      EXPECT_TRUE(requests.empty());
    }
  }
}

class ResultReportTest : public ::testing::Test {
 protected:
  // Fixes the product fields with empty version, language and channel, which is why the expected
  // queries read "ver=&lan=&...&ch=".
  void SetUp() override {
    ProductInfo& info = TheProductInfo();
    info.machine_id = L"0123456789abcdef0123456789abcdef";
    info.version = L"";
    info.language = L"";
    info.os_text = L"6.1-x64";
    info.channel = L"";
    test::ClearReportRequests();
  }
  // Config and the consent value are shared by all tests, so each is put back to its default: no
  // consent value, no previous installation, no error link.
  void TearDown() override {
    test::SetUserExperience(-1);
    Config().previous_installation = false;
    Config().error_link.clear();
  }
};

// Code 0 reports to ins.htm with ue from the consent, a missing value counting as 1, unless it is
// an update, which goes to up.htm without ue; a non-zero code goes to the error link with id
// first, and without a link there is no address.
TEST_F(ResultReportTest, AddressByOutcomeAndConsent) {
  const std::wstring common = L"mid=0123456789abcdef0123456789abcdef&ver=&lan=&os=6.1-x64&ch=";
  const std::wstring base = ReportBase();
  const struct {
    const char* name;
    int code;
    bool update;
    int consent;  // -1: no value
    const wchar_t* error_link;
    std::wstring url;
  } cases[] = {
      {"fresh install, no consent value", 0, false, -1, L"", base + L"ins.htm?" + common + L"&ue=1"},
      {"fresh install, consent 1", 0, false, 1, L"", base + L"ins.htm?" + common + L"&ue=1"},
      {"fresh install, consent 0: still sent", 0, false, 0, L"",
       base + L"ins.htm?" + common + L"&ue=0"},
      {"update", 0, true, 0, L"", base + L"up.htm?" + common},
      {"failure with an error link", 117, false, -1, L"http://e.example/ins_err.htm?",
       L"http://e.example/ins_err.htm?id=117&" + common},
      {"failure without an error link: nothing", 117, false, -1, L"", L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Consent and configuration are set before each call, as InstallResultUrl reads them.
    test::SetUserExperience(c.consent);
    Config().previous_installation = c.update;
    Config().error_link = c.error_link;
    EXPECT_EQ(InstallResultUrl(c.code), c.url);
  }
}

// ReportResult waits briefly for an answered failure report and gives up on a silent endpoint at
// about 10 s; 9500 to 11500 ms allows for timer slack.
TEST_F(ResultReportTest, FailureReportReachesTheEndpointWithinTenSeconds) {
  const struct {
    const char* name;
    const wchar_t* path;  // of the error link under the endpoint
    DWORD at_least_ms, at_most_ms;
  } cases[] = {
      {"answered", L"err/ins_err.htm?", 0, 2000},
      {"never answered: ended at 10 s", L"never/ins_err.htm?", 9500, 11500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ClearReportRequests();
    // The link ends in '?', so the report's query follows it directly:
    // "/err/ins_err.htm?id=117&mid=...".
    Config().error_link = test::ReportServerUrl() + c.path;
    DWORD start = GetTickCount();
    ReportResult(117);
    DWORD took = GetTickCount() - start;
    EXPECT_GE(took, c.at_least_ms);
    EXPECT_LE(took, c.at_most_ms);
    std::vector<std::string> requests = test::ReportRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], "GET /" + WideToUtf8(c.path) +
                               "id=117&mid=0123456789abcdef0123456789abcdef&ver=&lan=&os=6.1-x64&ch= "
                               "HTTP/1.1");
  }
  // Without an error link nothing goes out and nothing is waited for.
  Config().error_link.clear();
  test::ClearReportRequests();
  DWORD start = GetTickCount();
  ReportResult(117);
  // 500 ms allows for scheduling; no send means no wait.
  EXPECT_LE(GetTickCount() - start, 500u);
  EXPECT_TRUE(test::ReportRequests().empty());
}

}  // namespace
}  // namespace norvale
