// The INI reader over raw bytes: the configuration resource, the maintenance
// script and the file manifest it reads in the installer, and the shapes of
// profiles.ini, updatecfg.ini and config.ini the corpus carries.
#include <cstring>
#include <memory>
#include <set>

#include "config/resource_ini.h"
#include "fuzz_check.h"

using norvale::ResourceIni;

namespace {

// Everything a reader can see of a parse, to compare two parses.
std::vector<std::wstring> Snapshot(const ResourceIni& ini) {
  std::vector<std::wstring> all = ini.section_names();
  for (const std::wstring& name : ini.section_names()) {
    const ResourceIni::Section* section = ini.FindSection(name);
    for (const auto& entry : *section) {
      all.push_back(entry.first);
      all.push_back(entry.second);
    }
  }
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Exactly the input's bytes, nothing after them: a read past the end is
  // seen by AddressSanitizer.
  std::unique_ptr<uint8_t[]> copy(new uint8_t[size ? size : 1]);
  if (size) std::memcpy(copy.get(), data, size);

  ResourceIni ini;
  const bool loaded = ini.Parse(copy.get(), size);
  FUZZ_REQUIRE(loaded == !ini.section_names().empty());
  if (size >= ResourceIni::kMaxResourceBytes) FUZZ_REQUIRE(!loaded);

  size_t characters = 0;
  // A repeated header names the same section again.
  const std::set<std::wstring> names(ini.section_names().begin(), ini.section_names().end());
  for (const std::wstring& name : names) {
    FUZZ_REQUIRE(name.find(L']') == std::wstring::npos);
    FUZZ_REQUIRE(name.find(L'\n') == std::wstring::npos);
    FUZZ_REQUIRE(name.find(L'\0') == std::wstring::npos);
    const ResourceIni::Section* section = ini.FindSection(name);
    FUZZ_REQUIRE(section != nullptr && ini.HasSection(name));
    for (const auto& entry : *section) {
      const std::wstring& key = entry.first;
      const std::wstring& value = entry.second;
      // A key ends at the first '=', an entry at its line's end.
      FUZZ_REQUIRE(key.find(L'=') == std::wstring::npos);
      FUZZ_REQUIRE(key.find(L'\n') == std::wstring::npos && value.find(L'\n') == std::wstring::npos);
      FUZZ_REQUIRE(key.find(L'\0') == std::wstring::npos && value.find(L'\0') == std::wstring::npos);
      FUZZ_REQUIRE(ini.GetString(name, key, L"\x1") == value);
      ini.GetInt(name, key, 0);
      characters += key.size() + value.size();
    }
    ResourceIni::Section copied;
    FUZZ_REQUIRE(ini.CopySection(name, copied) && copied == *section);
  }
  // Every character read comes from the input (each entry once, the last of
  // a repeated key winning): never more than the text holds.
  FUZZ_REQUIRE(characters <= size / 2 + 1);
  if (!loaded) {
    ResourceIni::Section none;
    FUZZ_REQUIRE(!ini.HasSection(L"") && !ini.CopySection(L"", none) && none.empty());
  }

  // A parse replaces everything read before.
  ResourceIni reused;
  static const char16_t kOther[] = u"[Other]\r\nkey=value\r\n[Setup]\r\nLanguages=en\r\n";
  reused.Parse(kOther, sizeof(kOther) - 2);
  FUZZ_REQUIRE(reused.Parse(copy.get(), size) == loaded);
  FUZZ_REQUIRE(Snapshot(reused) == Snapshot(ini));
  return 0;
}
