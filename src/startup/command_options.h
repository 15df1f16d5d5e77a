// What the command-line options change: decided from the option map and the
// current settings, applied to the process configuration in one place.
#pragma once

#include <string>

#include "startup/command_line.h"

namespace norvale {

// The settings the options touch.
struct OptionSettings {
  bool silent = false;
  bool show = false;
  bool previous_installation = false;  // read only: a found installation keeps its folder
  std::wstring install_folder;
  bool folder_from_command_line = false;
  std::wstring channel;
  int protection_mode = 2;
  bool post = false;
  bool post_wait = false;  // also: wait for a quiet system before going on
};

// The folder a non-empty "s" value names: one trailing backslash removed and
// "\Vanta Security" appended unless the last element already is a product folder.
std::wstring InstallFolderFromOption(const std::wstring& value);
// "pmode": values above 2 or not above 0 become 2.
int ProtectionModeFromOption(const std::wstring& value);

// Applies "s", "c", "pmode", "show" and "post" in that order.
OptionSettings ApplyOptions(const CCommandLine& options, OptionSettings settings);

// The file "log" names ("/log:<file>", quotes around the value dropped as for
// every option); empty when there is none.
std::wstring LogFileFromCommandLine(const wchar_t* command_line);

// Parses the command line received at start-up and applies its options to the
// process configuration and run flags (nothing when it has no options);
// "post:wait" first waits for a quiet system.
void ApplyCommandLine(const wchar_t* command_line);

}  // namespace norvale
