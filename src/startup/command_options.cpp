// The effects of the command-line options on the configuration.
#include "startup/command_options.h"

#include <cwchar>

#include "common/run_flags.h"
#include "common/wstr.h"
#include "config/installer_config.h"
#include "install/components/quiet_system.h"

namespace norvale {

// Builds a map of its own; a text that cannot be split, no "/log", or "/log" without a value all
// give an empty string.
std::wstring LogFileFromCommandLine(const wchar_t* command_line) {
  CCommandLine options;
  std::wstring value;
  if (!options.ParseCommandLine(command_line, L':') || !options.GetOption(L"log", &value))
    return std::wstring();
  return value;
}

void ApplyCommandLine(const wchar_t* command_line) {
  CCommandLine options;
  // The configuration is untouched when the text cannot be split or holds no argument beginning
  // with "/".
  if (!options.ParseCommandLine(command_line, L':') || options.empty()) return;
  InstallerConfig& config = Config();
  RunFlags& flags = ProcessRunFlags();
  // The touched settings are copied out so that ApplyOptions decides on plain values, and they are
  // written back together below.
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
  // The folder goes through SetInstallFolder with its origin flag; previous_installation is not
  // written back, since ApplyOptions only reads it.
  config.SetInstallFolder(next.install_folder, next.folder_from_command_line);
  config.channel = next.channel;
  config.protection_mode = next.protection_mode;
  flags.post = next.post;
  // Waits only when post_wait turns on in this call, so a line applied with post:wait already set
  // does not wait again; the wait comes before the flag is stored.
  if (next.post_wait && !current.post_wait) WaitForQuietSystem();
  flags.post_wait = next.post_wait;
}

}  // namespace norvale
