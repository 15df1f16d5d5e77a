// Formatting of the report addresses.
#include "report/report_urls.h"

#include "common/wstr.h"

namespace norvale {
namespace {

bool NeedsEscape(wchar_t c) {
  // Everything up to and including the blank (controls and space), and everything from DEL upward,
  // is escaped, along with the listed delimiters.
  if (c <= 0x20 || c >= 0x7F) return true;
  switch (c) {
    case L'"': case L'#': case L'%': case L'&': case L'+': case L'<': case L'>':
      return true;
    default:
      return false;
  }
}

// "mid=…&ver=…&lan=…&os=…&ch=…"
std::wstring CommonQuery(const ReportFields& f) {
  return FormatW(L"mid=%s&ver=%s&lan=%s&os=%s&ch=%s", f.mid.c_str(), f.ver.c_str(), f.lan.c_str(),
                 f.os.c_str(), f.ch.c_str());
}

}  // namespace

// Each escaped character becomes one %XX per UTF-8 byte. For example, "a b" gives "a%20b" and "é"
// gives "%C3%A9".
std::wstring EscapeQueryValue(const std::wstring& value) {
  std::wstring out;
  out.reserve(value.size());
  size_t i = 0;
  while (i < value.size()) {
    if (!NeedsEscape(value[i])) {
      out += value[i++];
      continue;
    }
    // A surrogate pair is one character of UTF-8.
    size_t length = 1;
    // A high surrogate with a following unit is encoded together with it, giving one four-byte
    // UTF-8 sequence. A high surrogate in the last position is encoded alone.
    if (value[i] >= 0xD800 && value[i] < 0xDC00 && i + 1 < value.size()) length = 2;
    for (unsigned char byte : WideToUtf8(value.substr(i, length)))
      out += FormatW(L"%%%02X", static_cast<unsigned>(byte));
    i += length;
  }
  return out;
}

// Each field is escaped once here, so CommonQuery pastes the fields unchanged.
ReportFields ReportFieldsOf(const ProductInfo& info) {
  return {EscapeQueryValue(info.machine_id), EscapeQueryValue(info.version),
          EscapeQueryValue(info.language), EscapeQueryValue(info.os_text),
          EscapeQueryValue(info.channel)};
}

std::wstring FailureReportUrl(const std::wstring& error_link, int code, const ReportFields& f) {
  // error_link is used as it stands, so it must already end in the separator before "id=".
  return error_link + FormatW(L"id=%d&", code) + CommonQuery(f);
}

std::wstring UpdateReportUrl(const std::wstring& base, const ReportFields& f) {
  return base + L"up.htm?" + CommonQuery(f);
}

std::wstring InstallReportUrl(const std::wstring& base, const ReportFields& f, bool consent) {
  return base + L"ins.htm?" + CommonQuery(f) + (consent ? L"&ue=1" : L"&ue=0");
}

std::wstring DamagedFileReportUrl(const std::wstring& base, const std::wstring& file_name,
                                  bool accepted, const ReportFields& f) {
  // The file name is escaped here because it is not one of the ReportFields.
  return base + L"nosign.htm?f=" + EscapeQueryValue(file_name) + (accepted ? L"&re=y&" : L"&re=n&") +
         CommonQuery(f);
}

}  // namespace norvale
