// The INI reader on fixture resources linked into this test program: line
// splitting and trimming, headers, entries, case, repeats, the size limit.
#include <gtest/gtest.h>

#include "config/resource_ini.h"
#include "config_fixture_ids.h"

namespace norvale {
namespace {

// The test executable's own module, where the "FILE" fixture resources are linked.
HMODULE Self() { return GetModuleHandleW(nullptr); }

TEST(ResourceIni, ParseRules) {
  ResourceIni ini;
  ASSERT_TRUE(ini.Load(Self(), L"FILE", IDR_PARSE));

  struct Case {
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* expected;  // nullptr: not there
    const char* proves;
  };
  // Each case is one lookup with a sentinel default. The sentinel separates a missing key from an
  // empty value: "empty" must come back as "", not as the sentinel.
  const Case cases[] = {
      {L"", L"orphan", L"before any header", "lines before the first header go to \"\""},
      {L"main", L"two", L"a=b", "an entry splits at the first ="},
      {L"main", L" spaced ", L" value", "blanks around = belong to key and value"},
      {L"main", L"spaced", nullptr, "keys are not trimmed"},
      {L"main", L"key", L"second", "a repeated key keeps the later value"},
      {L"main", L"Key", L"upper", "keys are case-sensitive"},
      {L"main", L"trail", L"tabs", "trailing tabs, blanks and CR are cut"},
      {L"main", L"empty", L"", "an empty value is a value"},
      {L"main", L"again", L"yes", "a repeated header adds to its section"},
      {L"main", L"[broken", L"1", "a [ line without ] is an entry"},
      {L"Main", L"x", L"1", "section names are case-sensitive"},
      {L"main", L"x", nullptr, "section names are case-sensitive"},
      {L"bracket", L"y", L"2", "the name ends at the first ]"},
      {L"bracket", L"tail", nullptr, "text after ] on a header line is no entry"},
      {L"last", L"end", L"untrimmed \t", "the last line without a break is untrimmed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.proves);
    const wchar_t kMissing[] = L"<missing>";
    std::wstring got = ini.GetString(c.section, c.key, kMissing);
    EXPECT_EQ(got, c.expected ? c.expected : kMissing);
  }

  // Names are listed in header order, repeats included, so "main" appears twice. The "" section
  // that holds lines before the first header is not listed.
  const std::vector<std::wstring> names = {L"main", L"Main", L"main", L"bracket", L"last"};
  EXPECT_EQ(ini.section_names(), names);
  // The name stops at the first ], so the rest of the header line is not part of any section name.
  EXPECT_FALSE(ini.HasSection(L"bracket]tail=ignored"));
}

TEST(ResourceIni, LookupsAndDefaults) {
  ResourceIni ini;
  ASSERT_TRUE(ini.Load(Self(), L"FILE", IDR_PARSE));
  EXPECT_EQ(ini.GetInt(L"bracket", L"num", 7), 42);   // _wtoi stops at the first non-digit
  EXPECT_EQ(ini.GetInt(L"bracket", L"none", 7), 7);
  EXPECT_EQ(ini.GetInt(L"nowhere", L"y", -3), -3);
  EXPECT_EQ(ini.GetString(L"nowhere", L"y"), L"");     // null default gives empty
  EXPECT_EQ(ini.GetString(L"bracket", L"none", L"d"), L"d");

  // The stale entry shows that CopySection replaces the target instead of adding to it. On a
  // missing section it returns false and still leaves the target empty.
  ResourceIni::Section target = {{L"stale", L"1"}};
  EXPECT_TRUE(ini.CopySection(L"bracket", target));
  EXPECT_EQ(target, (ResourceIni::Section{{L"num", L"42abc"}, {L"y", L"2"}}));
  EXPECT_FALSE(ini.CopySection(L"nowhere", target));
  EXPECT_TRUE(target.empty());
}

TEST(ResourceIni, WhatLoads) {
  struct Case {
    UINT id;
    bool loads;
    const wchar_t* section;  // a section that must exist when it loads
    const char* proves;
  };
  // The limit falls between 999,999 bytes, which loads, and 1,000,000 bytes, which is refused. A
  // file with entries but no header is also refused.
  const Case cases[] = {
      {IDR_NO_BOM, true, L"s", "no byte order mark and bare LF line ends"},
      {IDR_NO_HEADER, false, nullptr, "entries without any header load nothing"},
      {IDR_SIZE_999999, true, L"big", "999,999 bytes is below the limit"},
      {IDR_SIZE_1000000, false, nullptr, "1,000,000 bytes is refused"},
      {IDR_MISSING, false, nullptr, "a missing resource"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.proves);
    ResourceIni ini;
    EXPECT_EQ(ini.Load(Self(), L"FILE", c.id), c.loads);
    if (c.loads) {
      // Each fixture that loads holds k=v in the section named by its case.
      EXPECT_EQ(ini.GetString(c.section, L"k"), L"v");
    } else {
      // Nothing of a refused resource is kept; lookups give their defaults.
      EXPECT_TRUE(ini.section_names().empty());
      EXPECT_EQ(ini.GetString(L"", L"k", L"default"), L"default");
    }
  }
}

// A refused second load clears what the first load read, so nothing from IDR_PARSE remains.
TEST(ResourceIni, ReloadForgetsEarlierContent) {
  ResourceIni ini;
  ASSERT_TRUE(ini.Load(Self(), L"FILE", IDR_PARSE));
  EXPECT_FALSE(ini.Load(Self(), L"FILE", IDR_SIZE_1000000));
  EXPECT_FALSE(ini.HasSection(L"main"));
}

}  // namespace
}  // namespace norvale
