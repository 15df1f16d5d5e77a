// Seeds config.ini, i18n\i18n.ini and softmgr\AdvUtils.ini. A fresh install
// starts them anew; an update keeps the files and the channel the product has.
#include "install/files/seed_config.h"

#include <windows.h>

#include <vector>

#include "common/folders.h"
#include "common/unique_handle.h"
#include "common/wstr.h"
#include "install/files/work_folder.h"
#include "productlib/product_files.h"

namespace norvale {
namespace {

const DWORD kChannelBufferChars = 100;

// Starts the file anew in a fresh install or when it is missing.
bool PrepareIniFile(const std::wstring& path, bool previous_installation) {
  if (previous_installation && IsFile(path)) return true;
  return CreateUnicodeIniFile(path);
}

bool WriteValue(const std::wstring& path, const wchar_t* section, const wchar_t* key,
                const std::wstring& value) {
  return WritePrivateProfileStringW(section, key, value.c_str(), path.c_str()) != FALSE;
}

struct IniValue {
  const wchar_t* section;
  const wchar_t* key;
  std::wstring value;
};

// One seeded file: its path below the install folder and the values written
// into it in this order.
struct SeedFileRow {
  const wchar_t* path;
  std::vector<IniValue> values;
};

std::vector<SeedFileRow> SeedFiles(const SeedValues& values) {
  return {
      {product_file::kProductConfig,
       {{L"UI", L"language", values.language}, {L"UI", L"title", values.title}}},
      {product_file::kLanguageConfig,
       {{L"Main", L"Language", values.language},
        {L"Main", L"DefaultLanguage", L"en"},
        // Microsoft JhengHei and MingLiU: the traditional Chinese faces first.
        {L"Font", L"Name1", L"\u5FAE\u8EDF\u6B63\u9ED1\u9AD4"},
        {L"Font", L"Size1", L"-12"},
        {L"Font", L"Name2", L"Tahoma"},
        {L"Font", L"Size2", L"-12"},
        {L"Font", L"Name3", L"\u7D30\u660E\u9AD4"},
        {L"Font", L"Size3", L"-12"}}},
      {product_file::kSoftMgrConfig,
       {{L"qurl", L"lang", values.language}, {L"qurl", L"default_lang", L"en"}}},
  };
}

// The folder that holds the seeded file: the install folder itself for a
// file at its top.
std::wstring SeedFolder(const std::wstring& install_folder, const SeedFileRow& row) {
  std::wstring below = FolderOf(row.path);
  return below.empty() ? install_folder : JoinPath(install_folder, below);
}

// Creates the file's folder, starts the file when it must and writes its values.
bool SeedFile(const std::wstring& install_folder, const SeedFileRow& row,
              bool previous_installation) {
  // The seeds come before the first product file, so the folders may be new.
  std::wstring folder = SeedFolder(install_folder, row);
  bool ok = CreateFolderTree(folder);
  std::wstring path = JoinPath(folder, FileNameOf(row.path));
  ok &= PrepareIniFile(path, previous_installation);
  for (const IniValue& value : row.values)
    ok &= WriteValue(path, value.section, value.key, value.value);
  return ok;
}

// An update keeps the channel the product already has.
bool SeedChannel(const SeedValues& values) {
  std::wstring path = JoinPath(values.install_folder, product_file::kProductConfig);
  if (values.previous_installation) {
    wchar_t channel[kChannelBufferChars] = {};
    GetPrivateProfileStringW(L"UI", L"channel", L"", channel, kChannelBufferChars, path.c_str());
    if (channel[0] != L'\0') return true;
  }
  return WriteValue(path, L"UI", L"channel", values.channel);
}

}  // namespace

bool CreateUnicodeIniFile(const std::wstring& path) {
  UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  const BYTE bom[2] = {0xFF, 0xFE};
  DWORD written = 0;
  return WriteFile(file.get(), bom, sizeof(bom), &written, nullptr) && written == sizeof(bom);
}

std::vector<std::wstring> SeedFilePaths(const std::wstring& install_folder) {
  std::vector<std::wstring> paths;
  for (const SeedFileRow& row : SeedFiles(SeedValues())) {
    paths.push_back(JoinPath(SeedFolder(install_folder, row), FileNameOf(row.path)));
  }
  return paths;
}

bool SeedProductConfig(const SeedValues& values) {
  if (values.install_folder.empty()) return false;
  // Each file is seeded even when another failed: they are read separately.
  bool ok = true;
  for (const SeedFileRow& row : SeedFiles(values))
    ok &= SeedFile(values.install_folder, row, values.previous_installation);
  ok &= SeedChannel(values);
  return ok;
}

}  // namespace norvale
