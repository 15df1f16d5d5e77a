// The options button and the folder button.
#include "ui/window_buttons.h"

#include <algorithm>

#include "som/access_keys.h"
#include "som/high_contrast_paint.h"
#include "som/som_fonts.h"
#include "som/som_scale.h"
#include "som/som_gdi.h"
#include "som/som_skin.h"

namespace norvale {
namespace {

void DrawButtonText(HDC hdc, const std::wstring& text, bool bold, COLORREF colour, RECT box,
                    UINT format, size_t mark) {
  if (text.empty()) return;
  SavedTextState saved(hdc);
  SetBkMode(hdc, TRANSPARENT);
  SelectObject(hdc, SkinFont(bold ? 6 : 1));
  SetTextColor(hdc, colour);
  DrawKeyedText(hdc, text, &box, format, mark);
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
  const SomInk ink = DecideInk(SomPiece::kButton, IsEnabled() ? cell : kInkDisabled, CurrentLook());
  if (!ink.skin) {
    PaintInkBox(hdc, {0, 0, Width(), Height()}, ink);
  } else if (background_) {
    background_->DrawHorizontal(hdc, 0, 0, Width(), cell);
  }
  int icon_width = 0;
  if (icon_) {
    icon_width = icon_->GetCellWidth();
    const int x = icon_left_ ? Px(5) : Width() - icon_width - Px(5);
    const int y = (Height() - icon_->GetCellHeight()) / 2;
    // The arrow strip has a face per state like the button itself.
    DrawImageInLook(hdc, *icon_, x, y, cell);
  }
  const int inset = Px(2);
  RECT box = {inset, inset, Width() - inset, Height() - inset};
  UINT format = DT_PATH_ELLIPSIS | DT_SINGLELINE | DT_VCENTER;
  if (icon_ && icon_left_) box.left = icon_width + Px(10);
  if (icon_ && !icon_left_) {
    box.right = Width() - icon_width - Px(5 + 4);
    format |= DT_RIGHT;
  }
  const COLORREF colour = InkTextColour(ink, IsEnabled(), text_colour_, kSomDisabledTextColour);
  DrawButtonText(hdc, text_, bold_, colour, box, format,
                 KeyMarkShown() ? key_mark() : AccessKeyChoice::kNoMark);
}

void CPathButton::SetText(const wchar_t* text) {
  CSomButton4::SetText(text);
  tip_ = text_;
}

void CPathButton::Paint(HDC hdc, int, int) {
  const int cell = link_style_ ? kCellNormal : StateCell();
  const SomInk ink = DecideInk(SomPiece::kButton, IsEnabled() ? cell : kInkDisabled, CurrentLook());
  // Taller than its face for a larger text size: the face grows with it.
  const int height = Height();
  if (background_) {
    if (ink.skin) {
      background_->DrawTall(hdc, 0, 0, Width(), height, cell);
    } else {
      PaintInkBox(hdc, {0, 0, Width(), height}, ink);
    }
  }
  if (icon_) {
    const int y = (Height() - icon_->GetCellHeight()) / 2;
    DrawImageInLook(hdc, *icon_, content_x_, y, icon_cell_);
  }
  // The right 34 pixels (at 96 DPI) of the box hold its browse mark.
  RECT box = {Px(2), Px(2), Width() - Px(34), height - Px(2)};
  DrawButtonText(hdc, text_, bold_,
                 InkTextColour(ink, IsEnabled(), text_colour_, kSomDisabledTextColour), box,
                 DT_PATH_ELLIPSIS | DT_SINGLELINE | DT_VCENTER, AccessKeyChoice::kNoMark);
}

}  // namespace norvale
