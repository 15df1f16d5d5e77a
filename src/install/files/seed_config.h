// The product's own configuration files, seeded with the language and the
// channel of this run before the product files are copied.
#pragma once

#include <string>
#include <vector>

namespace norvale {

struct SeedValues {
  std::wstring install_folder;
  std::wstring language;  // language code, e.g. "en"
  std::wstring title;     // the configured "title" text
  std::wstring channel;   // the channel determined at start-up
  bool previous_installation = false;  // update mode: keep what the product wrote
};

// Writes config.ini, i18n\i18n.ini and softmgr\AdvUtils.ini under the install
// folder. True when every file could be prepared and every value written.
bool SeedProductConfig(const SeedValues& values);

// The files SeedProductConfig writes, for an install folder.
std::vector<std::wstring> SeedFilePaths(const std::wstring& install_folder);

// Creates (or truncates) `path` holding only the UTF-16LE byte order mark, so
// that the profile functions write UTF-16 text into it.
bool CreateUnicodeIniFile(const std::wstring& path);

}  // namespace norvale
