// The options button and the folder button.
#include "ui/window_buttons.h"

#include <algorithm>

#include "som/som_fonts.h"
#include "som/som_scale.h"
#include "som/som_gdi.h"
#include "som/som_skin.h"

namespace norvale {
namespace {

void DrawButtonText(HDC hdc, const std::wstring& text, bool bold, bool enabled, COLORREF colour,
                    RECT box, UINT format) {
  if (text.empty()) return;
  SavedTextState saved(hdc);
  SetBkMode(hdc, TRANSPARENT);
  SelectObject(hdc, SkinFont(bold ? 6 : 1));
  SetTextColor(hdc, enabled ? colour : kSomDisabledTextColour);
  // DT_PATH_ELLIPSIS may shorten the text it is given; draw from a copy.
  std::wstring shown = text;
  DrawTextW(hdc, shown.data(), static_cast<int>(shown.size()), &box, format);
}

}  // namespace

void CIconButton::SetText(const wchar_t* text) {
  text_ = text ? text : L"";
  tip_ = text_;
  UpdateLayout();
}

void CIconButton::SetIcon(CSomBitmap* icon, int cell, bool icon_left) {
  icon_ = icon;
  icon_cell_ = cell;
  icon_left_ = icon_left;
  Redraw();
}

void CIconButton::UpdateLayout() {
  int width = 0;
  int height = Height();
  if (icon_) width += icon_->GetCellWidth();
  if (!text_.empty()) {
    const SIZE text = MeasureText(SkinFont(1), text_);
    width += text.cx;
    // Taller for a larger text size, never cut: the owner sets the height it
    // was designed with again before a new text size.
    height = std::max(height, static_cast<int>(text.cy) + 2 * Px(2));
  }
  if (icon_ && !text_.empty()) width += Px(15);
  ResizeTo(width, height);
  Redraw();
}

void CIconButton::Paint(HDC hdc, int, int) {
  const int cell = link_style_ ? kCellNormal : StateCell();
  if (background_) background_->DrawHorizontal(hdc, 0, 0, Width(), cell);
  int icon_width = 0;
  if (icon_) {
    icon_width = icon_->GetCellWidth();
    const int x = icon_left_ ? Px(5) : Width() - icon_width - Px(5);
    // The arrow strip has a face per state like the button itself.
    icon_->Draw(hdc, x, (Height() - icon_->GetCellHeight()) / 2, cell);
  }
  const int inset = Px(2);
  RECT box = {inset, inset, Width() - inset, Height() - inset};
  UINT format = DT_PATH_ELLIPSIS | DT_SINGLELINE | DT_VCENTER;
  if (icon_ && icon_left_) box.left = icon_width + Px(10);
  if (icon_ && !icon_left_) {
    box.right = Width() - icon_width - Px(5 + 4);
    format |= DT_RIGHT;
  }
  DrawButtonText(hdc, text_, bold_, IsEnabled(), text_colour_, box, format);
}

void CPathButton::SetText(const wchar_t* text) {
  CSomButton4::SetText(text);
  tip_ = text_;
}

void CPathButton::Paint(HDC hdc, int, int) {
  const int cell = link_style_ ? kCellNormal : StateCell();
  // Taller than its face for a larger text size: the face grows with it.
  const int height = Height();
  if (background_) background_->DrawTall(hdc, 0, 0, Width(), height, cell);
  if (icon_) icon_->Draw(hdc, content_x_, (Height() - icon_->GetCellHeight()) / 2, icon_cell_);
  // The right 34 pixels (at 96 DPI) of the box hold its browse mark.
  RECT box = {Px(2), Px(2), Width() - Px(34), height - Px(2)};
  DrawButtonText(hdc, text_, bold_, IsEnabled(), text_colour_, box,
                 DT_PATH_ELLIPSIS | DT_SINGLELINE | DT_VCENTER);
}

}  // namespace norvale
