// The main window's keys: its access keys, and those that cross into the
// options panel: the panel is a window of its own (it unfolds below the main
// window without taking the activation from it), so Tab carries the keyboard
// over to its folder button and back, Esc there folds it as Esc in the main
// window does, and the window's access keys work there too.
#include "config/installer_config.h"
#include "ui/main_access_keys.h"
#include "ui/main_dlg.h"
#include "ui/window_keys.h"

namespace norvale {

void CMainDlg::ApplyAccessKeys() {
  const InstallerConfig& config = Config();
  const std::vector<AccessKeyWords> words = MainAccessKeyWords(
      [&config](const wchar_t* key) { return config.GetText(key); },
      config.previous_installation);
  const std::vector<AccessKeyChoice> keys = ChooseAccessKeys(words);
  const AccessKeyChoice& install = keys[kKeyedInstall];
  const AccessKeyChoice& options = keys[kKeyedOptions];
  const AccessKeyChoice& licence = keys[kKeyedLicence];
  const AccessKeyChoice& experience = keys[kKeyedExperience];
  // Words without their letter show it after them, bracketed.
  if (!install.suffix.empty())
    install_button_.SetText((words[kKeyedInstall].words + install.suffix).c_str());
  if (!options.suffix.empty())
    options_button_.SetText((words[kKeyedOptions].words + options.suffix).c_str());
  if (!licence.suffix.empty())
    licence_line_.SetTextFormat((config.GetText(L"check") + licence.suffix).c_str(),
                                kLicenceLinkCommand, kPrivacyLinkCommand);
  if (!experience.suffix.empty())
    experience_line_.SetTextFormat((config.GetText(L"configcheck") + experience.suffix).c_str(),
                                   kExperienceLinkCommand);
  install_button_.SetAccessKey(install.key);
  install_button_.SetKeyMark(install.mark);
  options_button_.SetAccessKey(options.key);
  options_button_.SetKeyMark(options.mark);
  // A box's words stand in the line beside it: the key is the box's, the
  // underline the line's.
  licence_box_.SetAccessKey(licence.key);
  licence_line_.SetKeyMark(licence.mark);
  experience_box_.SetAccessKey(experience.key);
  experience_line_.SetKeyMark(experience.mark);
}

BOOL CMainDlg::PreTranslateMessage(MSG* msg) {
  if (!m_hWnd) return FALSE;
  const bool in_panel = options_.m_hWnd && msg->hwnd == options_.m_hWnd;
  if (in_panel && msg->message == WM_SYSCHAR)
    return OnAccessKey(static_cast<wchar_t>(msg->wParam)) ? TRUE : FALSE;
  if (msg->message != WM_KEYDOWN) return FALSE;
  if (msg->hwnd != m_hWnd && !in_panel) return FALSE;
  if (in_panel && msg->wParam == VK_ESCAPE) {
    if (!(msg->lParam & (1 << 30))) OnEscape();  // a held Esc acts once
    return TRUE;
  }
  if (msg->wParam != VK_TAB) return FALSE;

  const bool backward = GetKeyState(VK_SHIFT) < 0;
  const bool panel_shown = options_.m_hWnd && IsWindowVisible(options_.m_hWnd);
  CSomWnd* next = nullptr;
  int stop = 0;
  const bool lands_on_options = NextFocus(backward, &next, &stop) && next == &options_button_;
  switch (DecidePanelTab(panel_shown, in_panel, focus_element() == &options_button_,
                         lands_on_options, backward)) {
    case PanelTab::kWithinWindow:
      return FALSE;
    case PanelTab::kIntoPanel:
      options_.FocusFolderButton();
      return TRUE;
    case PanelTab::kToOptionsButton:
      TakeKeyboard(&options_button_);
      return TRUE;
    case PanelTab::kPastOptionsButton:
      TakeKeyboard(&options_button_);
      MoveFocus(false);
      return TRUE;
  }
  return FALSE;
}

}  // namespace norvale
