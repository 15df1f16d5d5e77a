// What every fuzz target shares: reading the input as UTF-16LE text (the
// form the installer's wide strings take on Windows) and failing loudly when
// a parse breaks a rule it must keep, so libFuzzer keeps the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace fuzz {

// Pairs of bytes as UTF-16LE code units; an odd last byte is dropped.
inline std::wstring Utf16Units(const uint8_t* data, size_t size) {
  std::wstring text;
  text.reserve(size / 2);
  for (size_t i = 0; i + 1 < size; i += 2) text.push_back(static_cast<wchar_t>(data[i] | (data[i + 1] << 8)));
  return text;
}

// Splits at every zero unit; empty pieces are kept.
inline std::vector<std::wstring> SplitAtZero(const std::wstring& text) {
  std::vector<std::wstring> pieces(1);
  for (wchar_t c : text) {
    if (c == 0)
      pieces.emplace_back();
    else
      pieces.back().push_back(c);
  }
  return pieces;
}

[[noreturn]] inline void Fail(const char* rule, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: rule broken: %s\n", file, line, rule);
  std::abort();
}

}  // namespace fuzz

#define FUZZ_REQUIRE(rule) ((rule) ? (void)0 : fuzz::Fail(#rule, __FILE__, __LINE__))
