// The effects of the command-line options on the configuration.
#include "startup/command_options.h"

#include <cwchar>

#include "common/run_flags.h"
#include "common/wstr.h"
#include "config/installer_config.h"
#include "install/components/quiet_system.h"

namespace norvale {
namespace {

bool IsProductFolderName(const std::wstring& name) {
  return EqualsNoCase(name, L"Vanta Security") || EqualsNoCase(name, L"Vanta") ||
         EqualsNoCase(name, L"PelmoraAV");
}

}  // namespace

std::wstring InstallFolderFromOption(const std::wstring& value) {
  std::wstring folder = value;
  if (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  size_t slash = folder.find_last_of(L'\\');
  std::wstring last = slash == std::wstring::npos ? folder : folder.substr(slash + 1);
  if (!IsProductFolderName(last)) folder += L"\\Vanta Security";
  return folder;
}

int ProtectionModeFromOption(const std::wstring& value) {
  int mode = _wtoi(value.c_str());
  return mode > 2 || mode <= 0 ? 2 : mode;
}

OptionSettings ApplyOptions(const CCommandLine& options, OptionSettings settings) {
  std::wstring value;
  if (options.GetOption(L"s", &value)) {
    settings.silent = true;
    if (!value.empty() && !settings.previous_installation) {
      settings.install_folder = InstallFolderFromOption(value);
      settings.folder_from_command_line = true;
    }
  }
  if (options.GetOption(L"c", &value) && !value.empty()) settings.channel = value;
  if (options.GetOption(L"pmode", &value) && !value.empty())
    settings.protection_mode = ProtectionModeFromOption(value);
  if (options.GetOption(L"show", &value)) settings.show = true;
  if (options.GetOption(L"post", &value)) {
    settings.post = true;
    if (EqualsNoCase(value, L"wait")) settings.post_wait = true;
  }
  return settings;
}

std::wstring LogFileFromCommandLine(const wchar_t* command_line) {
  CCommandLine options;
  std::wstring value;
  if (!options.ParseCommandLine(command_line, L':') || !options.GetOption(L"log", &value))
    return std::wstring();
  return value;
}

void ApplyCommandLine(const wchar_t* command_line) {
  CCommandLine options;
  if (!options.ParseCommandLine(command_line, L':') || options.empty()) return;
  InstallerConfig& config = Config();
  RunFlags& flags = ProcessRunFlags();
  OptionSettings current;
  current.silent = config.silent;
  current.show = config.show;
  current.previous_installation = config.previous_installation;
  current.install_folder = config.install_folder;
  current.folder_from_command_line = config.folder_from_command_line;
  current.channel = config.channel;
  current.protection_mode = config.protection_mode;
  current.post = flags.post;
  current.post_wait = flags.post_wait;
  OptionSettings next = ApplyOptions(options, current);
  config.silent = next.silent;
  config.show = next.show;
  config.SetInstallFolder(next.install_folder, next.folder_from_command_line);
  config.channel = next.channel;
  config.protection_mode = next.protection_mode;
  flags.post = next.post;
  if (next.post_wait && !current.post_wait) WaitForQuietSystem();
  flags.post_wait = next.post_wait;
}

}  // namespace norvale
