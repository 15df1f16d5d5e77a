// The markup grammar as a table: each tag and combination gives the runs a
// configuration text must display as.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "som/markup.h"

namespace norvale {
namespace {

// One row's expected run: its text, link target, colour, font number and underline flag. The rows
// use -1 for the colour of plain text and 0 for the default font.
struct Expected {
  std::wstring text, link;
  long colour;
  int font;
  bool underline;
};

// Lets a row be compared directly with a parsed run. All five fields must match, so a run with the
// right text but a stray link or colour still fails.
bool operator==(const Expected& a, const MarkupRun& b) {
  return a.text == b.text && a.link == b.link && a.colour == b.colour && a.font == b.font &&
         a.underline == b.underline;
}

// Renders runs as [text|link|colour|font|underline] for failure messages, with underline printed
// as 1 or 0. For example, the licence line's second run prints as [License
// Agreement|button:41|16756224|0|0].
std::wstring Describe(const std::vector<MarkupRun>& runs) {
  std::wstring out;
  for (const MarkupRun& r : runs) {
    out += L"[" + r.text + L"|" + r.link + L"|" + std::to_wstring(r.colour) + L"|" +
           std::to_wstring(r.font) + L"|" + std::to_wstring(r.underline) + L"]";
  }
  return out;
}

// Each row parses one markup string and expects exactly its runs, in order. Any tag, even an
// unknown or empty one, ends the current run, so adjacent runs may carry identical formatting.
TEST(Markup, TagsAndCombinationsGiveTheirRuns) {
  // Same value as the acolor tags in the licence row, so those link runs carry it as their colour.
  const long kLight = 0xffae00;
  // markup is the input, runs is the full expected sequence, and proves is printed when the row
  // fails.
  const struct {
    const wchar_t* markup;
    std::vector<Expected> runs;
    const char* proves;
  } rows[] = {
      {L"", {}, "empty text, no runs"},
      {L"plain text", {{L"plain text", L"", -1, 0, false}}, "literal text is one run"},
      {L"I accept and agree to {&#a=button:41}{&#acolor=0xffae00}License Agreement{&#/acolor}{&#/a}"
       L" and {&#a=button:42}{&#acolor=0xffae00}Privacy Policy{&#/acolor}{&#/a}",
       {{L"I accept and agree to ", L"", -1, 0, false},
        {L"License Agreement", L"button:41", kLight, 0, false},
        {L" and ", L"", -1, 0, false},
        {L"Privacy Policy", L"button:42", kLight, 0, false}},
       "the licence line: two links between plain text"},
      {L"see {&#a=https://example.test/x}the site", {{L"see ", L"", -1, 0, false},
                                                    {L"the site", L"https://example.test/x", -1, 0, false}},
       "a link left open still links to the end"},
      {L"{&#font=5}big{&#/font}small", {{L"big", L"", -1, 5, false}, {L"small", L"", -1, 0, false}},
       "font 5, then back to the default"},
      {L"{&#font=0}a{&#font=11}b{&#font=-3}c{&#font=x}d",
       {{L"a", L"", -1, 0, false}, {L"b", L"", -1, 0, false}, {L"c", L"", -1, 0, false},
        {L"d", L"", -1, 0, false}},
       "fonts outside 1 to 10 push nothing (and still split runs)"},
      {L"{&#font=1}a{&#font=10}b{&#font=7px}c{&#/font}d{&#/font}e{&#/font}f",
       {{L"a", L"", -1, 1, false}, {L"b", L"", -1, 10, false}, {L"c", L"", -1, 7, false},
        {L"d", L"", -1, 10, false}, {L"e", L"", -1, 1, false}, {L"f", L"", -1, 0, false}},
       "font numbers read as an integer prefix; pops past the base do nothing"},
      {L"{&#color=#FF0000}a{&#color=0xFF0000}b{&#color=16711680}c{&#color=0XFF0000}d",
       {{L"a", L"", 0xFF0000, 0, false}, {L"b", L"", 0xFF0000, 0, false},
        {L"c", L"", 0xFF0000, 0, false}, {L"d", L"", 0xFF0000, 0, false}},
       "hex after # or 0x and decimal give the same COLORREF"},
      {L"{&#color=0x12345678}a{&#color=-1}b{&#color=zz}c",
       {{L"a", L"", 0x345678, 0, false}, {L"b", L"", 0xFFFFFF, 0, false}, {L"c", L"", 0, 0, false}},
       "colours keep their low 24 bits; no digits reads 0"},
      {L"{&#color=255}red {&#a=button:1}link{&#/a}{&#/color}plain",
       {{L"red ", L"", 255, 0, false}, {L"link", L"button:1", -1, 0, false},
        {L"plain", L"", -1, 0, false}},
       "a link takes the link colour stack, not the text colour"},
      {L"{&#underline}{&#a=button:3}u{&#/a}{&#/underline}n",
       {{L"u", L"button:3", -1, 0, true}, {L"n", L"", -1, 0, false}},
       "underline flag"},
      {L"{&#A=Button:9}{&#ACOLOR=0x10}x{&#/ACOLOR}{&#/A}",
       {{L"x", L"Button:9", 0x10, 0, false}}, "tags match in any case"},
      {L"a{&#b}b{&#}c{&#/abc}d", {{L"a", L"", -1, 0, false}, {L"b", L"", -1, 0, false},
                                   {L"c", L"", -1, 0, false}, {L"d", L"", -1, 0, false}},
       "unknown and empty tags vanish but split runs; /abc pops the link base (nothing)"},
      {L"open {&#color=255 and never closed", {{L"open {&#color=255 and never closed", L"", -1, 0, false}},
       "an unterminated tag is literal text"},
      {L"a {&#color=255}b{ c} {&#", {{L"a ", L"", -1, 0, false}, {L"b{ c} {&#", L"", 255, 0, false}},
       "a brace that does not open a tag is text; a tag start at the very end too"},
      {L"line\r\nbreak", {{L"line\r\nbreak", L"", -1, 0, false}}, "line breaks are plain text"},
      {L"{&#a=}x{&#/a}", {{L"x", L"", -1, 0, false}}, "an empty link target is no link"},
  };
  // Checks the run counts first, so the index loop below never reads past either vector.
  for (const auto& row : rows) {
    const std::vector<MarkupRun> runs = ParseMarkup(row.markup);
    bool same = runs.size() == row.runs.size();
    // Stops at the first differing run, because same guards the loop condition.
    for (size_t i = 0; same && i < runs.size(); ++i) same = row.runs[i] == runs[i];
    // On failure the message shows every parsed run, not just the first mismatch.
    EXPECT_TRUE(same) << row.proves << "\n got: " << testing::PrintToString(Describe(runs));
  }
}

// A target counts as a button only with a button: prefix in any case. The number after it follows
// the leading-number rules, so 0x and 0X give hex, trailing junk is ignored, and no digits gives
// 0.
TEST(Markup, ButtonTargets) {
  const struct {
    const wchar_t* target;
    bool is_button;
    long id;
  } rows[] = {
      {L"button:1001", true, 1001}, {L"BUTTON:0x3E9", true, 0x3E9}, {L"button:0X10", true, 16},
      {L"button:12abc", true, 12},  {L"button:", true, 0},          {L"button:-5", true, -5},
      {L"buttons:1", false, 0},     {L"https://x.test/", false, 0}, {L"", false, 0},
  };
  for (const auto& row : rows) {
    // id starts at 0 and is checked only for button rows, so rejected targets place no requirement
    // on it.
    long id = 0;
    EXPECT_EQ(ParseButtonTarget(row.target, &id), row.is_button) << testing::PrintToString(std::wstring(row.target));
    if (row.is_button) {
      EXPECT_EQ(id, row.id) << testing::PrintToString(std::wstring(row.target));
    }
  }
}

// Leading spaces and a sign are accepted, and reading stops at the first non-digit. Out-of-range
// values clamp to 0x7FFFFFFF and -0x80000000, and in base 16 a 0x prefix is skipped, with a bare
// 0x reading as 0.
TEST(Markup, NumbersReadAsTheCLibraryDoes) {
  const struct {
    const wchar_t* text;
    int base;
    long value;
  } rows[] = {
      {L"  42x", 10, 42},        {L"-7", 10, -7},          {L"+8", 10, 8},
      {L"99999999999", 10, 0x7FFFFFFF}, {L"-99999999999", 10, -0x7FFFFFFF - 1},
      {L"ff", 16, 255},          {L"0xff", 16, 255},       {L"0x", 16, 0},
      {L"", 10, 0},              {L"abc", 10, 0},
  };
  for (const auto& row : rows) {
    // The text is held in a wstring so that its length is passed explicitly, which means the empty
    // row passes a size of 0.
    const std::wstring text = row.text;
    EXPECT_EQ(ParseLeadingNumber(text.data(), text.size(), row.base), row.value)
        << testing::PrintToString(text);
  }
}

}  // namespace
}  // namespace norvale
