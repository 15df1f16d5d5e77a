// Channel suffix of the program's file name.
#include "startup/channel_name.h"

#include "common/wstr.h"

namespace norvale {
namespace {

constexpr size_t kSuffixLength = 19;  // "._ab.1234.5678_.exe"
constexpr size_t kChannelLength = 12;

bool IsAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }
bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

}  // namespace

std::wstring ChannelFromFileName(const std::wstring& file_name) {
  if (file_name.size() <= kSuffixLength) return {};
  const std::wstring suffix = file_name.substr(file_name.size() - kSuffixLength);
  // Pattern: ._ L L . D D D D . D D D D _.exe
  if (suffix[0] != L'.' || suffix[1] != L'_') return {};
  if (!IsAsciiLetter(suffix[2]) || !IsAsciiLetter(suffix[3]) || suffix[4] != L'.') return {};
  for (size_t i = 5; i < 9; ++i)
    if (!IsDigit(suffix[i])) return {};
  if (suffix[9] != L'.') return {};
  for (size_t i = 10; i < 14; ++i)
    if (!IsDigit(suffix[i])) return {};
  if (!EqualsNoCase(suffix.substr(14), L"_.exe")) return {};
  return suffix.substr(2, kChannelLength);
}

}  // namespace norvale
