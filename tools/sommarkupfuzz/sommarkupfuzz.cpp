// Feeds the markup parser generated texts built from the grammar's own pieces
// (tag openers, bodies, braces, numbers, other characters), each in a heap
// buffer of exactly its length with no terminator, so that AddressSanitizer
// sees any read past the text. Checks what every parse must give.
//
// Usage: sommarkupfuzz [--seed N] [--count N] [--seconds N]
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "som/markup.h"

namespace {

const wchar_t* const kPieces[] = {
    L"{&#", L"}", L"{", L"&", L"#", L"a=", L"A=", L"/a", L"/A", L"acolor=", L"/acolor",
    L"underline", L"/underline", L"font=", L"/font", L"color=", L"/color", L"button:",
    L"BUTTON:0x", L"0x", L"0X", L"-", L"+", L" ", L"\r\n", L"1", L"5", L"10", L"11",
    L"99999999999", L"ff", L"FFAE00", L"text", L"\u00e9", L"\u4e2d", L"\xd800", L"\0",
};

struct Rng {
  uint64_t state;
  uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<uint32_t>(state >> 16);
  }
};

std::wstring Generate(Rng& rng) {
  std::wstring text;
  const uint32_t pieces = rng.Next() % 24;
  for (uint32_t i = 0; i < pieces; ++i) {
    const uint32_t which = rng.Next() % (sizeof(kPieces) / sizeof(kPieces[0]));
    if (kPieces[which][0] == 0) {
      text.push_back(L'\0');  // embedded NUL: the length, not a terminator, ends the text
    } else if (rng.Next() % 8 == 0) {
      text.push_back(static_cast<wchar_t>(rng.Next() % 0x80));
    } else {
      text += kPieces[which];
    }
  }
  return text;
}

bool Check(const std::wstring& input) {
  // Exactly the characters, nothing after them.
  std::unique_ptr<wchar_t[]> copy(new wchar_t[input.size() ? input.size() : 1]);
  if (!input.empty()) memcpy(copy.get(), input.data(), input.size() * sizeof(wchar_t));
  const std::vector<norvale::MarkupRun> runs = norvale::ParseMarkup(copy.get(), input.size());
  size_t total = 0;
  for (const norvale::MarkupRun& run : runs) {
    if (run.text.empty()) return false;
    if (run.font < 0 || run.font > 10) return false;
    if (run.colour != -1 && (run.colour < 0 || run.colour > 0xFFFFFF)) return false;
    total += run.text.size();
    long id = 0;
    norvale::ParseButtonTarget(run.link, &id);
  }
  return total <= input.size();
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t seed = 1;
  long count = 100000;
  long seconds = 30;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!strcmp(argv[i], "--seed")) seed = strtoull(argv[i + 1], nullptr, 10);
    else if (!strcmp(argv[i], "--count")) count = strtol(argv[i + 1], nullptr, 10);
    else if (!strcmp(argv[i], "--seconds")) seconds = strtol(argv[i + 1], nullptr, 10);
  }
  Rng rng{seed ? seed : 1};
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  long done = 0;
  for (; done < count; ++done) {
    if ((done & 1023) == 0 && std::chrono::steady_clock::now() > end) break;
    const std::wstring input = Generate(rng);
    if (!Check(input)) {
      fprintf(stderr, "markup %ld broke an invariant (%zu characters)\n", done, input.size());
      return 1;
    }
  }
  printf("sommarkupfuzz: %ld texts parsed, seed %llu\n", done,
         static_cast<unsigned long long>(seed));
  return done > 0 ? 0 : 1;
}
