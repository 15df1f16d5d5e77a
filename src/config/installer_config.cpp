// Loads the installer configuration and looks texts up in the chosen language.
#include "config/installer_config.h"

#include <cstdlib>

#include "common/os_facts.h"

namespace norvale {
namespace {

const wchar_t kDefaultSection[] = L"default";

// Fallback probes that return value-initialised records; SetPreInstallProbes puts them back in
// place of any null member.
ConflictRecord NoConflictingProduct() { return {}; }
CleanerRecord CleanerNotRunning() { return {}; }

PreInstallProbes g_probes = {&NoConflictingProduct, &CleanerNotRunning};

}  // namespace

// A null member falls back to its default, so g_probes never holds a null pointer and LoadFrom can
// call both probes unchecked.
void SetPreInstallProbes(const PreInstallProbes& probes) {
  g_probes.find_conflicting_product =
      probes.find_conflicting_product ? probes.find_conflicting_product : &NoConflictingProduct;
  g_probes.is_cleaner_running =
      probes.is_cleaner_running ? probes.is_cleaner_running : &CleanerNotRunning;
}

InstallerConfig& Config() {
  static InstallerConfig config;
  return config;
}

bool InstallerConfig::Load() { return LoadFrom(GetModuleHandleW(nullptr), kConfigResourceId); }

bool InstallerConfig::Load(HMODULE resource_module, UINT resource_id) {
  return LoadFrom(resource_module, resource_id);
}

// The probes run first because the conflict result decides whether the installed folder is read,
// and the language choice needs that folder; the texts are copied last.
bool InstallerConfig::LoadFrom(HMODULE resource_module, UINT resource_id) {
  conflict = g_probes.find_conflicting_product();
  cleaner = g_probes.is_cleaner_running();

  // A resource that does not parse leaves every lookup at its default; the
  // language then has no section and the loaded flag says so.
  ini.Load(resource_module, kConfigResourceType, resource_id);

  channel = ini.GetString(kDefaultSection, L"channel");
  error_link = ini.GetString(kDefaultSection, L"err_link");
  // pmode defaults to 2, and any value outside 0..2, such as 5 or -1, also becomes 2.
  protection_mode = ini.GetInt(kDefaultSection, L"pmode", 2);
  if (protection_mode < 0 || protection_mode > 2) protection_mode = 2;
  language.clear();

  // Next to a conflicting product the existing installation is not looked at.
  if (conflict.id == 0) {
    // When a conflict exists, install_folder and previous_installation keep whatever an earlier
    // Load or SetInstallFolder left in them.
    install_folder = ReadInstalledProductFolder();
    previous_installation = !install_folder.empty();
  }

  LANGID ui_language = CurrentOsFacts().ui_language;
  // An existing installation's own language steers the choice; a fresh install goes by the UI
  // language of the facts in force.
  LanguageChoice choice =
      previous_installation
          ? ChooseUpdateLanguage(ini, ReadInstalledLanguage(install_folder), ui_language)
          : ChooseFreshLanguage(ini, ui_language);
  language = choice.code;
  offered_languages = choice.offered;
  language_forced = choice.forced;
  unusable_language = choice.unusable;

  // The result is whether the chosen language has a section; if it has none, active_language keeps
  // its earlier value.
  return SelectLanguage(language);
}

bool InstallerConfig::SelectLanguage(const std::wstring& code) {
  // `loaded` is overwritten on every call, so a failed switch marks the configuration not loaded
  // even when an earlier language had loaded.
  loaded = ini.CopySection(code, texts);
  if (loaded) active_language = code;
  return loaded;
}

std::wstring InstallerConfig::GetText(const std::wstring& key) const {
  auto it = texts.find(key);
  return it == texts.end() ? std::wstring() : it->second;
}

int InstallerConfig::GetTextInt(const std::wstring& key) const {
  auto it = texts.find(key);
  // A missing or empty text gives 0, and _wtoi also gives 0 for non-numeric text, so "0" and "abc"
  // read the same.
  return it == texts.end() || it->second.empty() ? 0 : _wtoi(it->second.c_str());
}

// Only the folder and its source change here; previous_installation is left as Load set it.
void InstallerConfig::SetInstallFolder(const std::wstring& folder, bool from_command_line) {
  install_folder = folder;
  folder_from_command_line = from_command_line;
}

}  // namespace norvale
