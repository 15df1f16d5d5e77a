// Access keys decided from an element's words and its language's key text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "som/access_keys.h"

namespace norvale {
namespace {

// The mark value meaning no character is underlined and no key was given.
constexpr size_t kNone = AccessKeyChoice::kNoMark;

// ChooseAccessKeys takes keys in element order: a key text must be one letter, which is
// upper-cased; the mark is its first index in the words in either case; words without it get "(K)"
// appended with the mark on K, so "立即安裝" gets mark 5. A key already given, or a text that is
// empty, longer or not a letter, gives no key and reserves nothing.
TEST(AccessKeys, EachElementsKeyUnderlineAndBracketedLetter) {
  const struct {
    const char* what;
    std::vector<AccessKeyWords> elements;
    std::vector<AccessKeyChoice> choices;
  } cases[] = {
      {"the letter starts the words", {{L"Install", L"I"}}, {{L'I', L"", 0}}},
      {"a key text in lower case", {{L"Options", L"o"}}, {{L'O', L"", 0}}},
      {"the first appearance in either case",
       {{L"I accept and agree to License Agreement", L"A"}},
       {{L'A', L"", 2}}},
      {"Cyrillic", {{L"Участвовать в Программе", L"ч"}}, {{L'Ч', L"", 1}}},
      {"words without the letter show it bracketed after them",
       {{L"立即安裝", L"I"}},
       {{L'I', L"(I)", 5}}},
      {"a key a former element has is not given twice",
       {{L"Install", L"I"}, {L"Improve", L"i"}},
       {{L'I', L"", 0}, {0, L"", kNone}}},
      {"no key text, two letters, a blank, punctuation",
       {{L"Install", L""}, {L"Install", L"In"}, {L"Install", L" "}, {L"R&D", L"&"}},
       {{0, L"", kNone}, {0, L"", kNone}, {0, L"", kNone}, {0, L"", kNone}}},
      {"an unusable key text takes no key from a later element",
       {{L"Install", L"II"}, {L"Install", L"I"}},
       {{0, L"", kNone}, {L'I', L"", 0}}},
  };
  for (const auto& c : cases) {
    const std::vector<AccessKeyChoice> choices = ChooseAccessKeys(c.elements);
    ASSERT_EQ(choices.size(), c.choices.size()) << c.what;
    for (size_t i = 0; i < choices.size(); ++i) {
      EXPECT_EQ(choices[i].key, c.choices[i].key) << c.what << " #" << i;
      EXPECT_EQ(choices[i].suffix, c.choices[i].suffix) << c.what << " #" << i;
      EXPECT_EQ(choices[i].mark, c.choices[i].mark) << c.what << " #" << i;
    }
  }
}

// Keys hold one entry per element, 0 for one without a key; a typed letter matches in either case,
// and 0, a blank or an unused letter gives -1.
TEST(AccessKeys, ATypedKeyGoesToItsElementInEitherCase) {
  const std::vector<wchar_t> keys = {L'I', 0, L'A', L'Ч'};
  const struct {
    wchar_t typed;
    int target;
  } cases[] = {{L'i', 0}, {L'I', 0}, {L'a', 2}, {L'ч', 3}, {L'Ч', 3},
               {L'x', -1}, {0, -1}, {L' ', -1}};
  for (const auto& c : cases) EXPECT_EQ(AccessKeyTarget(keys, c.typed), c.target) << c.typed;
}

// The mark indexes the text before escaping: each '&' is doubled so it shows as itself, and one
// '&' goes before the marked character.
TEST(AccessKeys, AmpersandsStayAmpersandsBesideTheMark) {
  const struct {
    const wchar_t* text;
    size_t mark;
    const wchar_t* marked;
  } cases[] = {
      {L"Install", 0, L"&Install"},
      {L"I accept", 2, L"I &accept"},
      {L"R&D Options", 4, L"R&&D &Options"},
      {L"A && B", 5, L"A &&&& &B"},
      {L"立即安裝(I)", 5, L"立即安裝(&I)"},
  };
  for (const auto& c : cases) EXPECT_EQ(PrefixMarked(c.text, c.mark), c.marked) << c.mark;
  // The shortcut text is "Alt+" and the key; no key, no shortcut.
  EXPECT_EQ(AccessKeyShortcut(L'I'), L"Alt+I");
  EXPECT_EQ(AccessKeyShortcut(L'У'), L"Alt+У");
  EXPECT_EQ(AccessKeyShortcut(0), L"");
}

}  // namespace
}  // namespace norvale
