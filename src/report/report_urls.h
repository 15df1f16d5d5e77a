// The report addresses and their query keys, formed from the product facts.
#pragma once

#include <string>

#include "common/product_info.h"

namespace norvale {

// The facts every report carries, already made safe for a query.
struct ReportFields {
  std::wstring mid, ver, lan, os, ch;
};
ReportFields ReportFieldsOf(const ProductInfo& info);

// Percent-encodes (as UTF-8) the characters that would end, split or corrupt
// a query value: controls, blank, '"', '#', '%', '&', '+', '<', '>' and every
// character outside ASCII. Anything else stays as it is, so ordinary values
// (hexadecimal identifiers, versions, language codes, channels) are unchanged.
std::wstring EscapeQueryValue(const std::wstring& value);

// error link + "id=<code>&mid=…&ver=…&lan=…&os=…&ch=…" (the link ends in "?").
std::wstring FailureReportUrl(const std::wstring& error_link, int code, const ReportFields& f);
// base + "up.htm?mid=…&ver=…&lan=…&os=…&ch=…"
std::wstring UpdateReportUrl(const std::wstring& base, const ReportFields& f);
// base + "ins.htm?mid=…&ver=…&lan=…&os=…&ch=…&ue=1" (or ue=0)
std::wstring InstallReportUrl(const std::wstring& base, const ReportFields& f, bool consent);
// base + "nosign.htm?f=<name>&re=y|n&mid=…&ver=…&lan=…&os=…&ch=…"
std::wstring DamagedFileReportUrl(const std::wstring& base, const std::wstring& file_name,
                                  bool accepted, const ReportFields& f);

}  // namespace norvale
