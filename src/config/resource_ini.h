// The INI reader for the installer's own "FILE" resources: the configuration,
// the maintenance script and the file manifest. Text is UTF-16LE; names and
// keys compare exactly (case-sensitive, code unit by code unit).
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace norvale {

class ResourceIni {
 public:
  using Section = std::map<std::wstring, std::wstring>;

  // Resources of 1,000,000 bytes or more are refused.
  static constexpr size_t kMaxResourceBytes = 1000000;

#ifdef _WIN32
  // Finds FILE-like resource (type, id) in the running program and parses it.
  // True when at least one section header was found.
  bool Load(const wchar_t* type, UINT id);
  // The same from another module (a DLL or a file loaded as data).
  bool Load(HMODULE module, const wchar_t* type, UINT id);
#endif
  // Parses raw resource bytes (UTF-16LE, optional byte order mark). Replaces
  // everything read before; true when at least one section header was found.
  bool Parse(const void* data, size_t size);

  // The value when both section and key exist, else the default (null: empty).
  std::wstring GetString(const std::wstring& section, const std::wstring& key,
                         const wchar_t* default_value = nullptr) const;
  // _wtoi of the value when both exist, else the default.
  int GetInt(const std::wstring& section, const std::wstring& key, int default_value) const;
  // Clears the target; copies the section into it when the section exists.
  bool CopySection(const std::wstring& section, Section& target) const;

  bool HasSection(const std::wstring& section) const;
  // The section's entries ordered by key, or null when it does not exist.
  const Section* FindSection(const std::wstring& section) const;
  // Header names in file order; a repeated header is listed again.
  const std::vector<std::wstring>& section_names() const { return section_names_; }

 private:
  std::vector<std::wstring> section_names_;
  std::map<std::wstring, Section> sections_;
};

}  // namespace norvale
