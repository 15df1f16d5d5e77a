// Parses the installer's UTF-16 INI resources.
#include "config/resource_ini.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace norvale {
namespace {

bool IsTrailingBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

}  // namespace

bool ResourceIni::Parse(const void* data, size_t size) {
  section_names_.clear();
  sections_.clear();
  if (size >= kMaxResourceBytes) return false;

  // Zero-filled with one extra character, so the text always ends; an odd
  // last byte becomes the low half of a final character. Decoded byte by byte
  // so the same code reads UTF-16LE wherever it is built.
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::wstring buffer(size / 2 + 1, L'\0');
  for (size_t i = 0; i < size; ++i)
    buffer[i / 2] = static_cast<wchar_t>(buffer[i / 2] | (bytes[i] << (i % 2 ? 8 : 0)));
  const wchar_t* text = buffer.c_str();
  if (*text == 0xFEFF) ++text;
  const wchar_t* end = text + std::wcslen(text);

  std::wstring current;  // lines before the first header belong to ""
  auto take_line = [&](const wchar_t* begin, const wchar_t* stop) {
    if (begin == stop) return;
    if (*begin == L'[') {
      const wchar_t* close = std::wmemchr(begin + 1, L']', stop - begin - 1);
      if (close) {
        current.assign(begin + 1, close);
        section_names_.push_back(current);
        sections_[current];
        return;
      }
    }
    const wchar_t* equals = std::wmemchr(begin, L'=', stop - begin);
    if (!equals) return;
    sections_[current][std::wstring(begin, equals)] = std::wstring(equals + 1, stop);
  };

  const wchar_t* line = text;
  while (line < end) {
    const wchar_t* feed = std::wmemchr(line, L'\n', end - line);
    if (!feed) {
      take_line(line, end);  // the last piece, unchanged
      break;
    }
    const wchar_t* stop = feed;
    while (stop > line && IsTrailingBlank(stop[-1])) --stop;
    take_line(line, stop);
    line = feed + 1;
  }
  // Without a header nothing counts as loaded, not even the stray entries.
  if (section_names_.empty()) sections_.clear();
  return !section_names_.empty();
}

const ResourceIni::Section* ResourceIni::FindSection(const std::wstring& section) const {
  auto it = sections_.find(section);
  return it == sections_.end() ? nullptr : &it->second;
}

bool ResourceIni::HasSection(const std::wstring& section) const {
  return FindSection(section) != nullptr;
}

std::wstring ResourceIni::GetString(const std::wstring& section, const std::wstring& key,
                                    const wchar_t* default_value) const {
  if (const Section* s = FindSection(section)) {
    auto it = s->find(key);
    if (it != s->end()) return it->second;
  }
  return default_value ? std::wstring(default_value) : std::wstring();
}

int ResourceIni::GetInt(const std::wstring& section, const std::wstring& key,
                        int default_value) const {
  if (const Section* s = FindSection(section)) {
    auto it = s->find(key);
    if (it != s->end()) return _wtoi(it->second.c_str());
  }
  return default_value;
}

bool ResourceIni::CopySection(const std::wstring& section, Section& target) const {
  target.clear();
  const Section* s = FindSection(section);
  if (!s) return false;
  target = *s;
  return true;
}

}  // namespace norvale
