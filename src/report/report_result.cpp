// Choosing and sending the outcome and damaged-file reports.
#include "report/report_result.h"

#include "common/product_info.h"
#include "common/reg_key.h"
#include "common/wstr.h"
#include "config/installer_config.h"
#include "report/report_request.h"
#include "report/report_urls.h"
#include "report/url_settings.h"

namespace norvale {

// Passed to SendReportRequest as the longest wait before the request thread is ended.
constexpr DWORD kDamagedFileWaitMs = 4000;

// A missing key or value counts as consent (1).
DWORD ReadUserExperienceConsent() {
  RegKey key;
  if (key.Open(HKEY_LOCAL_MACHINE, L"SOFTWARE\\NorvaleVantaSecurity\\Experience", KEY_READ) !=
      ERROR_SUCCESS)
    return 1;
  return key.ReadDword(L"UserExperience").value_or(1);
}

// A nonzero code sends a failure report, or nothing when no error link is set. Zero sends an
// update report when a previous installation existed, otherwise an install report.
std::wstring InstallResultUrl(int code) {
  const InstallerConfig& config = Config();
  const ReportFields fields = ReportFieldsOf(TheProductInfo());
  if (code != 0)
    return config.error_link.empty() ? std::wstring()
                                     : FailureReportUrl(config.error_link, code, fields);
  if (config.previous_installation) return UpdateReportUrl(ReportBase(), fields);
  // Sent whatever the consent: it only tells the endpoint what the user chose.
  return InstallReportUrl(ReportBase(), fields, ReadUserExperienceConsent() != 0);
}

DWORD WINAPI ReportInstallResult(void* code) {
  // The outcome code travels in the thread parameter as an integer, so the caller passes e.g.
  // (void*)(INT_PTR)5.
  std::wstring url = InstallResultUrl(static_cast<int>(reinterpret_cast<INT_PTR>(code)));
  if (url.empty()) return 0;
  // COM is uninitialized only if this initialization succeeded.
  bool com = SUCCEEDED(CoInitialize(nullptr));
  RequestAndDiscard(url);
  if (com) CoUninitialize();
  return 0;
}

void ReportDamagedFile(const std::wstring& path, bool accepted) {
  // The path is cut to MAX_PATH characters before its file name is taken. An empty name sends
  // nothing.
  std::wstring name = FileNameOf(path.substr(0, MAX_PATH));
  if (name.empty()) return;
  SendReportRequest(
      DamagedFileReportUrl(ReportBase(), name, accepted, ReportFieldsOf(TheProductInfo())),
      kDamagedFileWaitMs);
}

}  // namespace norvale
