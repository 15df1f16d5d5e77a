// Check box: text beside one cell of a 12-cell strip, toggled by a click.
#include "som/som_controls.h"
#include "som/high_contrast_paint.h"
#include "som/som_fonts.h"
#include "som/som_scale.h"
#include "som/som_gdi.h"
#include "som/som_skin.h"

namespace norvale {

// The skin's check_box strip is used, with always_check false, so a click toggles.
CLFCheckBox::CLFCheckBox() : CSomCheckBox(&Skin().check_box, false) {}

void CSomCheckBox::SetCheck(bool checked) {
  // An indeterminate box always changes here, even to its current checked_, because the mixed
  // state is cleared.
  if (checked == checked_ && !indeterminate_) return;
  indeterminate_ = false;
  checked_ = checked;
  Redraw();
  NotifyAccess(EVENT_OBJECT_STATECHANGE);
}

SomAccessItem CSomCheckBox::AccessItem(int) const {
  SomAccessItem item = BaseAccessItem(SomRole::kCheckBox, text_);
  item.stop = 0;
  item.checked = checked_ && !indeterminate_;
  item.mixed = indeterminate_;
  return item;
}

void CSomCheckBox::SetIndeterminate(bool indeterminate) {
  // checked_ is left as is, so clearing the mixed state shows the earlier check again.
  if (indeterminate == indeterminate_) return;
  indeterminate_ = indeterminate;
  Redraw();
  NotifyAccess(EVENT_OBJECT_STATECHANGE);
}

void CSomCheckBox::SetText(const wchar_t* text) {
  const std::wstring previous = text_;
  text_ = text ? text : L"";
  Layout();
  if (text_ != previous) NotifyAccess(EVENT_OBJECT_NAMECHANGE);
}

// Width is the cell width, plus Px(5) and the text width when there is text. For example, a 13×13
// cell and 50×15 text give 63 + Px(5) by 15. The element is marked transparent only when it has
// text.
void CSomCheckBox::Layout() {
  int width = image_ ? image_->GetCellWidth() : 0;
  int height = image_ ? image_->GetCellHeight() : 0;
  if (!text_.empty()) {
    const SIZE size = MeasureText(SkinFont(1), text_);
    text_height_ = size.cy;
    if (size.cy > height) height = size.cy;
    width += size.cx + Px(5);
    flags_ |= kSomTransparent;
  } else {
    flags_ &= ~kSomTransparent;
  }
  if (flags_ & kSomAutoSize) ResizeTo(width, height);
  Redraw();
}

void CSomCheckBox::OnCreate() {
  ResetMouseState();
  // Any SetCheck made before creation is discarded here.
  checked_ = false;
  Layout();
}

int CSomCheckBox::ImageCell() const {
  const int state = StateCell();
  // There are four state cells per group: 0–3 unchecked, 4–7 checked, 8–11 indeterminate. For
  // example, checked with hover gives 4 + 1 = 5. An always_check box never shows the indeterminate
  // group.
  if (indeterminate_ && !always_check_) return 8 + state;
  return (checked_ ? 4 : 0) + state;
}

void CSomCheckBox::Paint(HDC hdc, int, int) {
  const int cell_width = image_ ? image_->GetCellWidth() : 0;
  const int cell_height = image_ ? image_->GetCellHeight() : 0;
  if (!text_.empty()) {
    SavedTextState saved(hdc);
    SetBkMode(hdc, TRANSPARENT);
    SelectObject(hdc, SkinFont(1));
    const SomInk ink =
        DecideInk(SomPiece::kText, IsEnabled() ? kInkNormal : kInkDisabled, CurrentLook());
    SetTextColor(hdc, ink.skin ? text_colour_ : ink.text);
    // A 12-pixel text is moved down one pixel, and a 14-pixel text gets one extra pixel at the
    // bottom. The right edge of 1000 only keeps the single line from being cut.
    RECT box = {cell_width + Px(5), text_height_ == 12 ? 1 : 0, 1000,
                text_height_ == 14 ? cell_height + 1 : cell_height};
    DrawTextW(hdc, text_.c_str(), static_cast<int>(text_.size()), &box,
              DT_SINGLELINE | DT_VCENTER);
  }
  if (image_) DrawImageInLook(hdc, *image_, 0, 0, ImageCell());
}

void CSomCheckBox::OnClicked() {
  // An always_check box leaves indeterminate_ untouched; ImageCell ignores it for such boxes
  // anyway.
  if (always_check_) {
    checked_ = true;
  } else if (indeterminate_) {
    checked_ = true;
    indeterminate_ = false;
  } else {
    checked_ = !checked_;
  }
  // Before the command: the host may act on it by moving the focus or closing.
  NotifyAccess(EVENT_OBJECT_STATECHANGE);
  CSomClickable::OnClicked();
}

}  // namespace norvale
