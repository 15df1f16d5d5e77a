// The test's report endpoint (report_server.py, started by report-setup.sh)
// and the stand-in browser's record, as the report tests see them.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace norvale::test {

// The endpoint's port on 127.0.0.1.
int ReportServerPort();
// "http://127.0.0.1:<port>/"
std::wstring ReportServerUrl();
// A port on 127.0.0.1 where nothing listens.
int ClosedPort();

// The request lines the endpoint received ("GET <target> HTTP/1.1"), in order;
// waits up to `settle_ms` for the count to stop changing.
std::vector<std::string> ReportRequests(DWORD settle_ms = 300);
void ClearReportRequests();

// The user's report consent "UserExperience"; -1 removes the value.
void SetUserExperience(int consent);

// Sends this user's web requests through 127.0.0.1:<port> (the endpoint acts
// as a proxy and records the full address); 0 turns the proxy off.
void UseReportProxy(int port);

// Lines of C:\report\browser.log: "<file>\t<command line>\t<integrity RID>".
std::vector<std::wstring> BrowserStarts(size_t at_least = 0, DWORD wait_ms = 5000);
void ClearBrowserStarts();
// Copies the stand-in browser to `folder`\`name` and returns its path.
std::wstring InstallStandInBrowser(const std::wstring& folder, const std::wstring& name);

// Asks the endpoint for `target` ("/path?query") and returns the answer's body.
std::string Fetch(const std::string& target);

}  // namespace norvale::test
