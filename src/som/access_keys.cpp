// Access keys: choice per language, the element a key is for, prefix marks.
#include "som/access_keys.h"

#include <windows.h>

namespace norvale {
namespace {

// Upper case by the system's tables, which know every script a language
// section may use (Cyrillic, Vietnamese Latin), not only ASCII.
wchar_t FoldKey(wchar_t c) {
  wchar_t text[2] = {c, 0};
  // Only the first unit is converted; the second keeps the buffer null-terminated.
  CharUpperBuffW(text, 1);
  return text[0];
}

bool UsableKey(const std::wstring& configured) {
  // Exactly one character, which must be a letter or digit; empty or longer texts are refused.
  return configured.size() == 1 && IsCharAlphaNumericW(configured[0]);
}

}  // namespace

std::vector<AccessKeyChoice> ChooseAccessKeys(const std::vector<AccessKeyWords>& elements) {
  std::vector<AccessKeyChoice> choices;
  std::vector<wchar_t> taken;
  for (const AccessKeyWords& element : elements) {
    AccessKeyChoice choice;
    if (UsableKey(element.configured)) {
      const wchar_t key = FoldKey(element.configured[0]);
      // A key an earlier element already holds leaves this choice at key 0.
      if (AccessKeyTarget(taken, key) == -1) {
        choice.key = key;
        for (size_t i = 0; i < element.words.size(); ++i) {
          if (FoldKey(element.words[i]) == key) {
            choice.mark = i;
            break;
          }
        }
        if (choice.mark == AccessKeyChoice::kNoMark) {
          choice.suffix = std::wstring(L"(") + key + L")";
          // Points at the letter inside the suffix. For example, words "Install" (7 characters)
          // with key Q give "Install(Q)", and mark 8 is the Q.
          choice.mark = element.words.size() + 1;
        }
      }
    }
    // Pushed even when the key is 0, so that indices in `taken` match element indices;
    // AccessKeyTarget skips zeros.
    taken.push_back(choice.key);
    choices.push_back(choice);
  }
  return choices;
}

int AccessKeyTarget(const std::vector<wchar_t>& keys, wchar_t typed) {
  if (typed == 0) return -1;
  // Folded the same way as the chosen keys, so lower case finds them.
  const wchar_t folded = FoldKey(typed);
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] != 0 && keys[i] == folded) return static_cast<int>(i);
  }
  return -1;
}

std::wstring AccessKeyShortcut(wchar_t key) {
  if (key == 0) return L"";
  return std::wstring(L"Alt+") + key;
}

std::wstring PrefixMarked(const std::wstring& text, size_t mark) {
  std::wstring marked;
  marked.reserve(text.size() + 2);
  for (size_t i = 0; i < text.size(); ++i) {
    // A mark at or past the end adds no prefix. For example, "A&B" with mark 0 gives "&A&&B".
    if (i == mark) marked.push_back(L'&');
    marked.push_back(text[i]);
    if (text[i] == L'&') marked.push_back(L'&');
  }
  return marked;
}

}  // namespace norvale
