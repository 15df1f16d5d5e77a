// The main window's geometry: element layout, background, the options panel
// below it and the shadow around both.
#include <windows.h>
#include <oleacc.h>

#include "config/installer_config.h"
#include "som/high_contrast_paint.h"
#include "som/som_scale.h"
#include "som/som_skin.h"
#include "ui/main_dlg.h"
#include "ui/main_rows.h"

namespace norvale {

void CMainDlg::Layout() {
  if (!m_hWnd) return;
  RECT client;
  GetClientRect(m_hWnd, &client);
  const int width = client.right;

  SetElementPos(&close_button_, width - close_button_.Width() - Px(10), Px(10));
  if (!Config().language_forced) {
    SetElementPos(&language_button_,
                  close_button_.rect().left - language_button_.Width() - Px(20), Px(10));
    SetElementPos(&language_name_,
                  language_button_.rect().left - language_name_.Width() - Px(14), Px(12));
    SetElementPos(&globe_, language_name_.rect().left - globe_.Width() - Px(6), Px(10));
  }
  const MainRows rows = Rows();
  SetElementPos(&install_button_, (width - install_button_.Width()) / 2, rows.button_top);
  SetElementPos(&caption_, (width - caption_.Width()) / 2, rows.caption_top);

  const int gap = Px(5);
  const int group = licence_box_.Width() + gap + licence_line_.Width();
  const int left = (width - group) / 2;
  SetElementPos(&licence_box_, left, rows.licence_top);
  SetElementPos(&licence_line_, left + licence_box_.Width() + gap, rows.licence_top);
  SetElementPos(&experience_box_, left, rows.experience_top);
  SetElementPos(&experience_line_, left + experience_box_.Width() + gap, rows.experience_top);

  SetElementPos(&options_button_, width - options_button_.Width() - Px(10),
                Px(426) - options_button_.Height());
}

MainRows CMainDlg::Rows() const {
  RECT client = {};
  if (m_hWnd) GetClientRect(m_hWnd, &client);
  MainRowHeights heights;
  heights.client = client.bottom;
  heights.button = install_button_.Height();
  heights.box = licence_box_.Height();
  heights.caption = caption_.Height();
  heights.update = Config().previous_installation;
  heights.dpi = SkinDpi();
  return PlanMainRows(heights);
}

void CMainDlg::PaintBackground(HDC hdc, const RECT*) {
  RECT client;
  GetClientRect(m_hWnd, &client);
  CSomSkin& skin = Skin();
  CSomBitmap9Part& background = installing_ ? skin.main_background_alt : skin.main_background;
  PaintSkinBackground(hdc, background, client.right, client.bottom);
  if (banner_)
    banner_->Draw(hdc, client.right / 2 - skin.banner_frame.GetCellWidth() / 2,
                  Rows().banner_top, 0);
}

void CMainDlg::ToggleOptions() {
  if (!options_.m_hWnd) return;
  if (IsWindowVisible(options_.m_hWnd)) {
    const bool had_keyboard = options_.HasKeyboard();
    ShowWindow(options_.m_hWnd, SW_HIDE);
    options_button_.SetIcon(&Skin().panel_closed_arrow, 0, false);
    // Folded from the keyboard: it goes back where the panel unfolded.
    if (had_keyboard) TakeKeyboard(&options_button_);
  } else {
    RECT frame;
    GetWindowRect(m_hWnd, &frame);
    SetWindowPos(options_.m_hWnd, nullptr, frame.left, frame.bottom, frame.right - frame.left,
                 Px(kOptionsPanelHeight), SWP_NOACTIVATE | SWP_NOZORDER);
    ShowWindow(options_.m_hWnd, SW_SHOWNOACTIVATE);
    options_button_.SetIcon(&Skin().panel_open_arrow, 0, false);
  }
  ShowOptionsState();
  FollowWithShadow();
}

void CMainDlg::ShowOptionsState() {
  const bool open = options_.m_hWnd && IsWindowVisible(options_.m_hWnd);
  options_button_.SetAccessStates(open ? STATE_SYSTEM_EXPANDED : STATE_SYSTEM_COLLAPSED);
  // The panel is a window of its own: a reader names it by its text.
  if (options_.m_hWnd) ::SetWindowTextW(options_.m_hWnd, Config().GetText(L"custom").c_str());
}

void CMainDlg::PlaceOptionsWindow() {
  if (!options_.m_hWnd) return;
  RECT frame, panel;
  GetWindowRect(m_hWnd, &frame);
  GetWindowRect(options_.m_hWnd, &panel);
  const int panel_width = panel.right - panel.left;
  const int left = frame.left + (frame.right - frame.left - panel_width) / 2;
  SetWindowPos(options_.m_hWnd, nullptr, left, frame.bottom, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CMainDlg::FollowWithShadow() {
  if (!shadow_.m_hWnd || !m_hWnd) return;
  RECT area;
  GetWindowRect(m_hWnd, &area);
  if (options_.m_hWnd && IsWindowVisible(options_.m_hWnd)) {
    RECT panel;
    GetWindowRect(options_.m_hWnd, &panel);
    UnionRect(&area, &area, &panel);
  }
  shadow_.FollowRect(area);
}

}  // namespace norvale
