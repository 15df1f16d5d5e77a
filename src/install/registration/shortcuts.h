// Start-menu and desktop shortcuts of the product and its uninstall entry.
#pragma once

#include <string>
#include <vector>

#include "common/os_facts.h"

namespace norvale {

class CShell;
class ResourceIni;

// Saves a shell link at `link` to `target` (working folder: the target's
// folder; arguments when not null; the target's icon `icon_index` when above
// 0). True when the link was saved. Needs COM on the calling thread.
bool CreateShortcut(const std::wstring& target, const std::wstring& link, const wchar_t* arguments,
                    int icon_index);

// Every language's start-menu folder below `programs`. A language without a
// folder of its own (empty or climbing "lnkpath") adds none: removing
// `programs` itself would take every other program's shortcuts with it.
std::vector<std::wstring> LanguageStartMenuFolders(const ResourceIni& config,
                                                   const std::wstring& programs);

// The texts of the uninstall entry.
struct UninstallTexts {
  std::wstring title;
  std::wstring publisher;
  std::wstring version;  // not written when empty
};
// The uninstall entry in the 32-bit registry view.
void WriteUninstallEntry(const std::wstring& install_folder, const UninstallTexts& texts,
                         const OsFacts& os = CurrentOsFacts());

// Removes every language's start-menu folder and desktop shortcut, then makes
// the current language's start-menu folder, main, desktop and uninstall
// shortcuts and the uninstall entry.
void CreateShortcutsAndUninstallEntry(const std::wstring& install_folder, CShell& shell,
                                      const OsFacts& os = CurrentOsFacts());

}  // namespace norvale
