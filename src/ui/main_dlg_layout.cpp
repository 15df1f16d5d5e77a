// The main window's geometry: element layout, background, the options panel
// below it and the shadow around both.
#include <windows.h>
#include <oleacc.h>

#include <algorithm>

#include "config/installer_config.h"
#include "som/high_contrast_paint.h"
#include "som/som_scale.h"
#include "som/som_skin.h"
#include "ui/main_dlg.h"
#include "ui/main_rows.h"

namespace norvale {

namespace {

// Below the options button, from the window's bottom edge.
constexpr int kOptionsButtonBottomMargin = 8;

// The footer of the background image, drawn again higher up in steps so that
// its top edge moves up by `growth`; each step leaves out the image's bottom
// frame and covers the top edge the step before drew.
void DrawGrownFooter(HDC hdc, CSomBitmap9Part& background, int width, int height, int growth) {
  const int footer = Px(kFullWindowHeight) - Px(kFullFooterTop);
  const int step = footer / 2;
  for (int moved = 0; moved < growth;) {
    moved = moved + step < growth ? moved + step : growth;
    const int bottom = height - moved;
    const int saved = SaveDC(hdc);
    // From just above the footer's top edge, whichever way it was rounded.
    IntersectClipRect(hdc, 0, bottom - footer - Px(2), width, bottom - Px(2));
    background.DrawStretched(hdc, 0, 0, width, bottom, 0);
    RestoreDC(hdc, saved);
  }
}

}  // namespace

void CMainDlg::FitTexts() {
  if (!m_hWnd) return;
  RECT client;
  GetClientRect(m_hWnd, &client);
  const int line_width = ConsentLineWidth(client.right, licence_box_.Width(), SkinDpi());
  licence_line_.SetWrapWidth(line_width);
  experience_line_.SetWrapWidth(line_width);
  caption_.SetWrapWidth(CaptionLineWidth(client.right, SkinDpi()));
  const int wanted = Px(installing_ ? kInstallingHeight : kMainHeight) + Rows().footer_growth;
  if (client.bottom == wanted) return;
  RECT frame;
  GetWindowRect(m_hWnd, &frame);
  SetWindowPos(m_hWnd, nullptr, 0, 0, frame.right - frame.left,
               frame.bottom - frame.top - client.bottom + wanted,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CMainDlg::Layout() {
  if (!m_hWnd) return;
  FitTexts();
  RECT client;
  GetClientRect(m_hWnd, &client);
  const int width = client.right;

  SetElementPos(&close_button_, width - close_button_.Width() - Px(10), Px(10));
  if (!Config().language_forced) {
    SetElementPos(&language_button_,
                  close_button_.rect().left - language_button_.Width() - Px(20), Px(10));
    // A larger name is centred in the title band rather than hanging out of it.
    const int name_top =
        std::min(Px(12), std::max(0, (Px(kTitleBandHeight) - language_name_.Height()) / 2));
    SetElementPos(&language_name_,
                  language_button_.rect().left - language_name_.Width() - Px(14), name_top);
    SetElementPos(&globe_, language_name_.rect().left - globe_.Width() - Px(6), Px(10));
  }
  const MainRows rows = Rows();
  SetElementPos(&install_button_, (width - install_button_.Width()) / 2, rows.button_top);
  SetElementPos(&caption_, (width - caption_.Width()) / 2, rows.caption_top);

  const int gap = ConsentGap(SkinDpi());
  const int left =
      ConsentLeft(width, licence_box_.Width(), licence_line_.Width(),
                  experience_line_.IsVisible() ? experience_line_.Width() : 0, SkinDpi());
  // A box stands beside the middle of its text's first line.
  auto box_top = [](int row_top, const CSomTextWnd& line, const CSomWnd& box) {
    return row_top + std::max(0, (line.first_line_height() - box.Height()) / 2);
  };
  SetElementPos(&licence_box_, left, box_top(rows.licence_top, licence_line_, licence_box_));
  SetElementPos(&licence_line_, left + licence_box_.Width() + gap, rows.licence_top);
  SetElementPos(&experience_box_, left,
                box_top(rows.experience_top, experience_line_, experience_box_));
  SetElementPos(&experience_line_, left + licence_box_.Width() + gap, rows.experience_top);

  SetElementPos(&options_button_, width - options_button_.Width() - Px(10),
                client.bottom - Px(kOptionsButtonBottomMargin) - options_button_.Height());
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
  heights.licence = licence_line_.Height();
  heights.experience = experience_line_.IsVisible() ? experience_line_.Height() : 0;
  heights.options_growth =
      options_button_.IsVisible() ? options_button_.Height() - Px(kOptionsButtonHeight) : 0;
  heights.installing = installing_;
  return PlanMainRows(heights);
}

void CMainDlg::PaintBackground(HDC hdc, const RECT*) {
  RECT client;
  GetClientRect(m_hWnd, &client);
  CSomSkin& skin = Skin();
  CSomBitmap9Part& background = installing_ ? skin.main_background_alt : skin.main_background;
  PaintSkinBackground(hdc, background, client.right, client.bottom);
  // In high contrast the background is one plain box, with no footer to grow.
  if (DecideInk(SomPiece::kBackground, kInkNormal, CurrentLook()).skin)
    DrawGrownFooter(hdc, background, client.right, client.bottom, Rows().footer_growth);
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
                 options_.WantedHeight(), SWP_NOACTIVATE | SWP_NOZORDER);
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
