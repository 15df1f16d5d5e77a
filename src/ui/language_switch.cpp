// The language switch and the language menu's lists.
#include "ui/language_switch.h"

#include "config/installed_font.h"
#include "config/installer_config.h"
#include "som/access_facts.h"
#include "som/som_skin.h"
#include "ui/message_box.h"

namespace norvale {

bool SwitchLanguage(const std::wstring& code) {
  InstallerConfig& config = Config();
  // A code with no section in the ini changes nothing and returns false.
  if (!config.ini.HasSection(code)) return false;
  // The language is selected first, so that the texts read below come from it.
  config.SelectLanguage(code);
  // The install writes this language into the product's settings.
  config.language = code;
  // The face name is set before the message box texts and action words are made, so they use the
  // new language's installed font.
  Skin().fonts.SetFaceName(PickInstalledFont(config.GetText(L"font")).c_str());
  SetDefaultMessageBoxTexts();
  SetActionWords({config.GetText(L"act_press"), config.GetText(L"act_check"),
                  config.GetText(L"act_uncheck"), config.GetText(L"act_jump")});
  return true;
}

std::wstring OfferedLanguageCode(size_t index) {
  const InstallerConfig& config = Config();
  // An index past the list gives an empty code.
  return index < config.offered_languages.size() ? config.offered_languages[index]
                                                 : std::wstring();
}

std::wstring OfferedLanguageName(size_t index) {
  std::wstring code = OfferedLanguageCode(index);
  // An empty code gives an empty name without looking in the ini.
  return code.empty() ? std::wstring() : Config().ini.GetString(code, L"name");
}

// The name is read from the currently selected language's texts.
std::wstring ActiveLanguageName() { return Config().GetText(L"name"); }

}  // namespace norvale
