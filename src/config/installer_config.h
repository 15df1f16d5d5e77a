// The process-wide installer configuration: settings and texts from resource
// FILE 502, the chosen language, and the state start-up and the install share
// (install folder, channel, flags, the pre-install probe records).
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "config/resource_ini.h"

namespace norvale {

constexpr UINT kConfigResourceId = 502;
constexpr wchar_t kConfigResourceType[] = L"FILE";

// A refusal found before the install: id 0 means none. Used for the
// conflicting-product record and the backup-cleaner record.
struct ProbeRecord {
  int32_t id = 0;
  int32_t exit_code = 0;
  std::wstring message_key;
};
using ConflictRecord = ProbeRecord;
using CleanerRecord = ProbeRecord;

// The place the pre-install checks plug in: loading the configuration takes
// both records first. Until the checks install their probes, the defaults
// answer "no conflicting product" and "cleaner not running".
struct PreInstallProbes {
  ConflictRecord (*find_conflicting_product)() = nullptr;
  CleanerRecord (*is_cleaner_running)() = nullptr;
};
// Installs the probes (a null member keeps that probe's default).
void SetPreInstallProbes(const PreInstallProbes& probes);

// The outcome of a language rule.
struct LanguageChoice {
  std::wstring code;                       // section to select; may be empty
  std::vector<std::wstring> offered;       // the language menu's codes, in order
  bool forced = false;                     // "force_lang" was 1
  bool unusable = false;                   // the installed language could not be used
};

// The language of a system by the primary language of its UI language id.
std::wstring DefaultLanguageForSystem(LANGID ui_language);
// The codes of "languages" in section "default", split at ";" (blank pieces skipped).
std::vector<std::wstring> ConfiguredLanguages(const ResourceIni& ini);
// A first install: forced language, else the listed language whose "lang_code"
// equals the UI language, else the system default.
LanguageChoice ChooseFreshLanguage(const ResourceIni& ini, LANGID ui_language);
// An update: the language of the existing installation (its config.ini value,
// nullopt when nothing was read) when it is one the installer offers.
LanguageChoice ChooseUpdateLanguage(const ResourceIni& ini,
                                    const std::optional<std::wstring>& installed_language,
                                    LANGID ui_language);

// Facts of an existing installation read by Load.
// The product folder of the App Paths entry when that folder exists, else empty.
std::wstring ReadInstalledProductFolder();
// "language" of section "UI" of config.ini in the folder; nullopt when nothing is read.
std::optional<std::wstring> ReadInstalledLanguage(const std::wstring& product_folder);

class InstallerConfig {
 public:
  using TextTable = std::map<std::wstring, std::wstring>;

  // Reads resource 502 of the running program, the existing installation and
  // the user's UI language; chooses the language. Returns the loaded flag.
  bool Load();
  // The same with the configuration resource of another module.
  bool Load(HMODULE resource_module, UINT resource_id = kConfigResourceId);

  // Makes the section of that code the text table. Sets or clears the loaded flag.
  bool SelectLanguage(const std::wstring& code);
  // The text of the key in the chosen language; empty when missing.
  std::wstring GetText(const std::wstring& key) const;
  // _wtoi of the text, 0 when missing or empty.
  int GetTextInt(const std::wstring& key) const;
  void SetInstallFolder(const std::wstring& folder, bool from_command_line);

  // Fields, in this order by design; start-up, the windows and the install
  // read and write them directly.
  TextTable texts;                          // copy of the chosen language's section
  std::vector<std::wstring> offered_languages;
  bool loaded = false;                      // the chosen language has a section
  bool folder_from_command_line = false;
  ResourceIni ini;                          // resource 502
  std::wstring language;                    // the chosen language code
  std::wstring active_language;             // set when its section was selected
  std::wstring install_folder;
  std::wstring channel;
  std::wstring error_link;                  // "err_link"
  bool previous_installation = false;       // update mode
  bool silent = false;
  bool show = false;
  bool language_forced = false;
  int protection_mode = 2;                  // 0 to 2
  ConflictRecord conflict;
  CleanerRecord cleaner;
  bool unusable_language = false;           // the installed language could not be used

 private:
  bool LoadFrom(HMODULE resource_module, UINT resource_id);
};

// The one configuration of this process.
InstallerConfig& Config();

}  // namespace norvale
