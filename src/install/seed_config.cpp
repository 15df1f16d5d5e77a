// Seeds config.ini, i18n\i18n.ini and softmgr\AdvUtils.ini. A fresh install
// starts them anew; an update keeps the files and the channel the product has.
#include "install/seed_config.h"

#include <windows.h>

#include "common/unique_handle.h"
#include "common/wstr.h"
#include "install/work_folder.h"

namespace norvale {
namespace {

const DWORD kChannelBufferChars = 100;

bool FileExists(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Starts the file anew in a fresh install or when it is missing.
bool PrepareIniFile(const std::wstring& path, bool previous_installation) {
  if (previous_installation && FileExists(path)) return true;
  return CreateUnicodeIniFile(path);
}

bool WriteValue(const std::wstring& path, const wchar_t* section, const wchar_t* key,
                const std::wstring& value) {
  return WritePrivateProfileStringW(section, key, value.c_str(), path.c_str()) != FALSE;
}

bool SeedMainConfig(const SeedValues& values) {
  std::wstring path = JoinPath(values.install_folder, L"config.ini");
  // The seeds come before the first product file, so the folder may be new.
  bool ok = CreateFolderTree(values.install_folder);
  ok &= PrepareIniFile(path, values.previous_installation);
  ok &= WriteValue(path, L"UI", L"language", values.language);
  ok &= WriteValue(path, L"UI", L"title", values.title);
  bool keep_channel = false;
  if (values.previous_installation) {
    wchar_t channel[kChannelBufferChars] = {};
    GetPrivateProfileStringW(L"UI", L"channel", L"", channel, kChannelBufferChars, path.c_str());
    keep_channel = channel[0] != L'\0';
  }
  if (!keep_channel) ok &= WriteValue(path, L"UI", L"channel", values.channel);
  return ok;
}

bool SeedLanguageConfig(const SeedValues& values) {
  std::wstring folder = JoinPath(values.install_folder, L"i18n");
  bool ok = CreateFolderTree(folder);
  std::wstring path = folder + L"\\i18n.ini";
  ok &= PrepareIniFile(path, values.previous_installation);
  ok &= WriteValue(path, L"Main", L"Language", values.language);
  ok &= WriteValue(path, L"Main", L"DefaultLanguage", L"en");
  // Microsoft JhengHei and MingLiU: the traditional Chinese faces first.
  ok &= WriteValue(path, L"Font", L"Name1", L"\u5FAE\u8EDF\u6B63\u9ED1\u9AD4");
  ok &= WriteValue(path, L"Font", L"Size1", L"-12");
  ok &= WriteValue(path, L"Font", L"Name2", L"Tahoma");
  ok &= WriteValue(path, L"Font", L"Size2", L"-12");
  ok &= WriteValue(path, L"Font", L"Name3", L"\u7D30\u660E\u9AD4");
  ok &= WriteValue(path, L"Font", L"Size3", L"-12");
  return ok;
}

bool SeedSoftwareManagerConfig(const SeedValues& values) {
  std::wstring folder = JoinPath(values.install_folder, L"softmgr");
  bool ok = CreateFolderTree(folder);
  std::wstring path = folder + L"\\AdvUtils.ini";
  ok &= PrepareIniFile(path, values.previous_installation);
  ok &= WriteValue(path, L"qurl", L"lang", values.language);
  ok &= WriteValue(path, L"qurl", L"default_lang", L"en");
  return ok;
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

bool SeedProductConfig(const SeedValues& values) {
  if (values.install_folder.empty()) return false;
  // Each file is seeded even when another failed: they are read separately.
  bool ok = SeedMainConfig(values);
  ok &= SeedLanguageConfig(values);
  ok &= SeedSoftwareManagerConfig(values);
  return ok;
}

}  // namespace norvale
