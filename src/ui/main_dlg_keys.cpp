// The main window's keys that cross into the options panel: the panel is a
// window of its own (it unfolds below the main window without taking the
// activation from it), so Tab carries the keyboard over to its folder
// button and back, and Esc there folds it as Esc in the main window does.
#include "ui/main_dlg.h"
#include "ui/window_keys.h"

namespace norvale {

BOOL CMainDlg::PreTranslateMessage(MSG* msg) {
  if (!m_hWnd || msg->message != WM_KEYDOWN) return FALSE;
  const bool in_panel = options_.m_hWnd && msg->hwnd == options_.m_hWnd;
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
