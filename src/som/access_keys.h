// Access keys (Alt+letter): which letter each element answers to, where its
// underline goes in the words it shows, and which element a typed key is
// for. Plain decisions, so that tables over every language can test them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace norvale {

// What an element shows and the key its language gives it.
struct AccessKeyWords {
  std::wstring words;       // the element's words as drawn (no markup tags)
  std::wstring configured;  // the language's key text: one letter or digit
};

struct AccessKeyChoice {
  static constexpr size_t kNoMark = static_cast<size_t>(-1);
  wchar_t key = 0;          // upper case; 0: the element has no key
  std::wstring suffix;      // "(K)" drawn after words that lack the letter
  size_t mark = kNoMark;    // the character of words + suffix that is underlined
};

// One choice per element, in order. A key text that is not exactly one letter
// or digit gives no key; a key an earlier element already has gives none
// either (one key cannot act on two elements). The underline goes under the
// letter's first appearance in the words, in either case; words without it
// show the letter in brackets after them, as Windows does for scripts
// without Latin letters.
std::vector<AccessKeyChoice> ChooseAccessKeys(const std::vector<AccessKeyWords>& elements);

// The index of the element whose key is `typed` (either case), or -1.
int AccessKeyTarget(const std::vector<wchar_t>& keys, wchar_t typed);

// What a screen reader is told: "Alt+I"; empty without a key.
std::wstring AccessKeyShortcut(wchar_t key);

// `text` for DrawTextW with the prefix character before `mark` and every
// ampersand of its own doubled, so that it still reads as an ampersand.
std::wstring PrefixMarked(const std::wstring& text, size_t mark);

}  // namespace norvale
