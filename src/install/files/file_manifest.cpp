// Merges the file manifest into the product's updatecfg.ini.
#include "install/files/file_manifest.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "common/folders.h"
#include "common/unique_handle.h"
#include "common/wstr.h"
#include "config/resource_ini.h"

namespace norvale {
namespace {

constexpr wchar_t kPlaceholder[] = L"%PRODUCTPATH%";

// One section of a profile file: its name (empty for lines before the first
// header) and its other lines exactly as they stand, comments included.
struct ProfileSection {
  std::wstring name;
  std::vector<std::wstring> lines;
};

std::wstring Trim(const std::wstring& text) {
  size_t first = text.find_first_not_of(L" \t");
  if (first == std::wstring::npos) return {};
  return text.substr(first, text.find_last_not_of(L" \t") - first + 1);
}

// The text of a profile file in any of the encodings the profile functions
// read: UTF-16LE or UTF-8 with their byte order marks, else the ANSI code page.
std::wstring DecodeProfile(const std::string& bytes) {
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
    std::wstring text((bytes.size() - 2) / sizeof(wchar_t), L'\0');
    memcpy(text.data(), bytes.data() + 2, text.size() * sizeof(wchar_t));
    return text;
  }
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return Utf8ToWide(bytes.substr(3));
  return AnsiToWide(bytes);
}

std::vector<ProfileSection> ParseProfile(const std::wstring& text) {
  std::vector<ProfileSection> sections(1);  // the lines before the first header
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    std::wstring line = text.substr(start, end - start);
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    std::wstring trimmed = Trim(line);
    size_t close = trimmed.find(L']');
    if (!trimmed.empty() && trimmed[0] == L'[' && close != std::wstring::npos)
      sections.push_back({Trim(trimmed.substr(1, close - 1)), {}});
    else if (!trimmed.empty())
      sections.back().lines.push_back(line);
    start = end + 1;
  }
  return sections;
}

// Profile names compare without case, as the profile functions do.
ProfileSection& FindOrAddSection(std::vector<ProfileSection>& sections, const std::wstring& name) {
  for (size_t i = 1; i < sections.size(); ++i)
    if (EqualsNoCase(sections[i].name, name)) return sections[i];
  sections.push_back({name, {}});
  return sections.back();
}

void SetKey(ProfileSection& section, const std::wstring& key, const std::wstring& value) {
  for (std::wstring& line : section.lines) {
    size_t equals = line.find(L'=');
    if (equals != std::wstring::npos && EqualsNoCase(Trim(line.substr(0, equals)), key)) {
      line = key + L"=" + value;
      return;
    }
  }
  section.lines.push_back(key + L"=" + value);
}

// UTF-16LE with a byte order mark, so that every letter of the install
// folder survives; written beside the file and moved over it, so that a
// failed write leaves the earlier file as it was.
bool WriteUnicodeText(const std::wstring& path, const std::wstring& text) {
  const std::wstring staged = path + L".new";
  {
    UniqueFile file(CreateFileW(staged.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    std::wstring content = L"\xFEFF" + text;
    DWORD bytes = static_cast<DWORD>(content.size() * sizeof(wchar_t));
    DWORD written = 0;
    if (!WriteFile(file.get(), content.data(), bytes, &written, nullptr) || written != bytes) {
      file.reset();
      DeleteFileW(staged.c_str());
      return false;
    }
  }
  if (MoveFileExW(staged.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  DeleteFileW(staged.c_str());
  return false;
}

}  // namespace

std::wstring ManifestPathFor(const std::wstring& value, const std::wstring& install_folder) {
  std::wstring path = value;
  if (!path.empty()) CharUpperBuffW(path.data(), static_cast<DWORD>(path.size()));
  const size_t n = wcslen(kPlaceholder);
  if (path.compare(0, n, kPlaceholder) == 0) {
    std::wstring folder = install_folder;
    while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
    path.replace(0, n, folder);
  }
  return path;
}

bool MergeFileManifest(const ResourceIni& manifest, const std::wstring& install_folder,
                       const std::wstring& target) {
  // One read and one write of the whole file: the profile functions rewrite
  // it on every key, which made this step take seconds.
  std::string bytes;
  const bool exists = GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES;
  // A file that is there but cannot be read is never replaced by one
  // without what it held.
  if (exists && !ReadFileBytes(target, &bytes)) return false;
  std::vector<ProfileSection> sections = ParseProfile(DecodeProfile(bytes));
  for (const std::wstring& name : manifest.section_names()) {
    ProfileSection& section = FindOrAddSection(sections, name);
    SetKey(section, L"ver", manifest.GetString(name, L"ver"));
    SetKey(section, L"path", ManifestPathFor(manifest.GetString(name, L"path"), install_folder));
  }
  std::wstring text;
  for (size_t i = 0; i < sections.size(); ++i) {
    const ProfileSection& section = sections[i];
    if (i > 0) text += L"[" + section.name + L"]\r\n";
    for (const std::wstring& line : section.lines) text += line + L"\r\n";
  }
  return WriteUnicodeText(target, text);
}

bool WriteFileManifest(const std::wstring& install_folder) {
  ResourceIni manifest;
  if (!manifest.Load(L"FILE", kManifestResourceId)) return false;
  return MergeFileManifest(manifest, install_folder, JoinPath(install_folder, kManifestFileName));
}

}  // namespace norvale
