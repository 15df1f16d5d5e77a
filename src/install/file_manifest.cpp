// Merges the file manifest into the product's updatecfg.ini.
#include "install/file_manifest.h"

#include <windows.h>

#include "common/unique_handle.h"
#include "common/wstr.h"
#include "config/resource_ini.h"

namespace norvale {
namespace {

constexpr wchar_t kPlaceholder[] = L"%PRODUCTPATH%";

// Profile functions write a file they create in the ANSI code page, which
// loses every letter outside it; a byte order mark makes them write UTF-16.
void SeedUnicodeProfile(const std::wstring& path) {
  UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return;  // it exists already: merge into it as it is
  static const BYTE kBom[] = {0xFF, 0xFE};
  DWORD written = 0;
  WriteFile(file.get(), kBom, sizeof(kBom), &written, nullptr);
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

void MergeFileManifest(const ResourceIni& manifest, const std::wstring& install_folder,
                       const std::wstring& target) {
  SeedUnicodeProfile(target);
  for (const std::wstring& section : manifest.section_names()) {
    std::wstring ver = manifest.GetString(section, L"ver");
    std::wstring path = ManifestPathFor(manifest.GetString(section, L"path"), install_folder);
    WritePrivateProfileStringW(section.c_str(), L"ver", ver.c_str(), target.c_str());
    WritePrivateProfileStringW(section.c_str(), L"path", path.c_str(), target.c_str());
  }
}

bool WriteFileManifest(const std::wstring& install_folder) {
  ResourceIni manifest;
  if (!manifest.Load(L"FILE", kManifestResourceId)) return false;
  MergeFileManifest(manifest, install_folder, JoinPath(install_folder, kManifestFileName));
  return true;
}

}  // namespace norvale
