// What each option's value becomes: plain decisions on strings, built for
// the native fuzz targets as well.
#include "startup/command_options.h"

#include <cwchar>

#include "common/wstr.h"

namespace norvale {
namespace {

// Each comparison ignores case and covers the whole last path element.
bool IsProductFolderName(const std::wstring& name) {
  return EqualsNoCase(name, L"Vanta Security") || EqualsNoCase(name, L"Vanta") ||
         EqualsNoCase(name, L"PelmoraAV");
}

}  // namespace

// Example: "D:\Apps\" loses its backslash, its last element "Apps" is no product name, so the
// result is "D:\Apps\Vanta Security"; "D:\vanta" stays as given. A value without any backslash is
// tested as a whole.
std::wstring InstallFolderFromOption(const std::wstring& value) {
  std::wstring folder = value;
  if (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  size_t slash = folder.find_last_of(L'\\');
  std::wstring last = slash == std::wstring::npos ? folder : folder.substr(slash + 1);
  if (!IsProductFolderName(last)) folder += L"\\Vanta Security";
  return folder;
}

int ProtectionModeFromOption(const std::wstring& value) {
  // _wtoi gives 0 for text that is not a number, so "abc" becomes 2; "1" stays 1 and "7" becomes
  // 2.
  int mode = _wtoi(value.c_str());
  return mode > 2 || mode <= 0 ? 2 : mode;
}

OptionSettings ApplyOptions(const CCommandLine& options, OptionSettings settings) {
  std::wstring value;
  if (options.GetOption(L"s", &value)) {
    settings.silent = true;
    // A found installation keeps its folder: "s" still makes the run silent, but its value is then
    // ignored.
    if (!value.empty() && !settings.previous_installation) {
      settings.install_folder = InstallFolderFromOption(value);
      settings.folder_from_command_line = true;
    }
  }
  // An empty value leaves the channel unchanged, and the same holds for "pmode".
  if (options.GetOption(L"c", &value) && !value.empty()) settings.channel = value;
  if (options.GetOption(L"pmode", &value) && !value.empty())
    settings.protection_mode = ProtectionModeFromOption(value);
  // "show" acts on its presence alone; of "post", only the value "wait" (ignoring case) is read.
  if (options.GetOption(L"show", &value)) settings.show = true;
  if (options.GetOption(L"post", &value)) {
    settings.post = true;
    if (EqualsNoCase(value, L"wait")) settings.post_wait = true;
  }
  return settings;
}

}  // namespace norvale
