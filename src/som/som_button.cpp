// Buttons: the shared click, the image button and the text button.
#include <algorithm>
#include <cstdarg>

#include "som/access_keys.h"
#include "som/format_text.h"
#include "som/high_contrast_paint.h"
#include "som/som_controls.h"
#include "som/som_fonts.h"
#include "som/som_scale.h"
#include "som/som_gdi.h"
#include "som/som_skin.h"

namespace norvale {
namespace {

// Around a button's text when the text decides its size.
constexpr int kTextSide = 12;
// FitText pads the text with each of these on both sides, scaled by Px: the width gains 2 ×
// Px(kTextSide) and the height gains 2 × Px(kTextAbove).
constexpr int kTextAbove = 3;

}  // namespace

// Only the first press takes the capture. A double click, routed here by the header, changes
// nothing while the button is already pressed. The press is always reported as handled.
bool CSomClickable::OnLButtonDown(POINT) {
  if (!pressed_) {
    pressed_ = true;
    Redraw();
    if (manager_) manager_->SetCapture(this);
  }
  return true;
}

// The click is not decided here. Giving the capture back is all this does, and OnCaptureLost
// decides whether a command goes out.
bool CSomClickable::OnLButtonUp(POINT) {
  if (pressed_ && manager_) manager_->ReleaseCapture(this);
  return true;
}

// This runs however the capture ends. The command fires only when the pointer is still over the
// element; otherwise the face just returns to unpressed. The pressed_ guard stops a second loss
// from clicking twice.
void CSomClickable::OnCaptureLost() {
  if (!pressed_) return;
  pressed_ = false;
  if (hover_) {
    OnClicked();
  } else {
    Redraw();
  }
}

// The redraw comes first so the face has left its pressed state before the host acts on the
// command. The command carries id_ with code 0.
void CSomClickable::OnClicked() {
  Redraw();
  if (manager_) manager_->SendCommand(this, 0, id_);
}

// The name is left empty here; CSomButton4 and CSomWndTipImpl fill it. The single stop 0 matches
// FocusStops() returning 1.
SomAccessItem CSomClickable::AccessItem(int) const {
  SomAccessItem item = BaseAccessItem(SomRole::kPushButton, L"");
  item.stop = 0;
  return item;
}

void CSomClickable::OnKeyActivate(int) {
  // The manager offers only available stops; a key that races a disable
  // must still not act for a button that no longer takes clicks.
  if (IsVisible() && IsEnabled()) OnClicked();
}

void CSomClickable::OnMouseEnter(POINT) {
  hover_ = true;
  Redraw();
}

void CSomClickable::OnMouseLeave() {
  hover_ = false;
  Redraw();
}

// Disabled wins over every other state. Pressed shows only while the pointer is also over the
// element, so pressed_ with hover_ false gives kCellNormal (0).
int CSomClickable::StateCell() const {
  if (!IsEnabled()) return kCellDisabled;
  if (hover_ && pressed_) return kCellPressed;
  return hover_ ? kCellHover : kCellNormal;
}

void CSomButton3::SetFaceImage(CSomBitmap* image) {
  face_ = image;
  if (face_ && (flags_ & kSomAutoSize)) ResizeTo(face_->GetCellWidth(), face_->GetCellHeight());
  Redraw();
}

// A zero cell width means the face has no usable size, so the button keeps its given size.
void CSomButton3::OnCreate() {
  flags_ |= kSomTransparent;
  ResetMouseState();
  if ((flags_ & kSomAutoSize) && face_ && face_->GetCellWidth() != 0)
    ResizeTo(face_->GetCellWidth(), face_->GetCellHeight());
}

void CSomButton3::Paint(HDC hdc, int, int) {
  if (face_) DrawImageInLook(hdc, *face_, 0, 0, StateCell());
  if (overlay_) {
    // This centres the overlay. For example, a 24-wide button with a 16-wide overlay gives x = 4;
    // an overlay larger than the button gives a negative offset.
    const int x = (Width() - overlay_->GetCellWidth()) / 2;
    const int y = (Height() - overlay_->GetCellHeight()) / 2;
    DrawImageInLook(hdc, *overlay_, x, y, overlay_cell_);
  }
}

void CSomButton4::SetText(const wchar_t* text) {
  const std::wstring previous = text_;
  // A null text is treated as empty. The layout is always redone, but the name event is raised
  // only on a real change.
  text_ = text ? text : L"";
  UpdateLayout();
  if (text_ != previous) NotifyAccess(EVENT_OBJECT_NAMECHANGE);
}

SomAccessItem CSomButton4::AccessItem(int index) const {
  SomAccessItem item = CSomClickable::AccessItem(index);
  if (access_name_.empty()) item.name = text_;
  return item;
}

void CSomButton4::SetTextFormat(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  const std::wstring text = FormatTextV(format, args);
  va_end(args);
  SetText(text.c_str());
}

void CSomButton4::SetIcon(CSomBitmap* icon, int cell) {
  icon_ = icon;
  icon_cell_ = cell;
  UpdateLayout();
}

// The content width is the icon width plus the text width, plus a Px(5) gap only when both are
// present. With auto size and a background, content 60 and Px(20) = 20 give width 80, raised to
// the background's width if that is wider; with a 100-wide background, content_x_ = (100 - 60) / 2
// = 20.
void CSomButton4::UpdateLayout() {
  int content = 0;
  if (icon_) content += icon_->GetCellWidth();
  if (!text_.empty()) content += MeasureText(SkinFont(1), text_).cx;
  if (icon_ && !text_.empty()) content += Px(5);
  if ((flags_ & kSomAutoSize) && background_) {
    int width = content + Px(20);
    if (width < background_->GetCellWidth()) width = background_->GetCellWidth();
    ResizeTo(width, background_->GetCellHeight());
    content_x_ = (width - content) / 2;
  } else {
    content_x_ = (Width() - content) / 2;
  }
  Redraw();
}

void CSomButton4::FitText(int width, int height) {
  if (!text_.empty()) {
    // The text is measured in the font Paint uses (bold 6, else 3). UpdateLayout then recentres
    // the content for the new width.
    const SIZE text = MeasureText(SkinFont(bold_ ? 6 : 3), text_);
    width = std::max(width, static_cast<int>(text.cx) + 2 * Px(kTextSide));
    height = std::max(height, static_cast<int>(text.cy) + 2 * Px(kTextAbove));
  }
  ResizeTo(width, height);
  UpdateLayout();
}

void CSomButton4::OnCreate() {
  flags_ |= kSomTransparent;
  ResetMouseState();
}

void CSomButton4::Paint(HDC hdc, int, int) {
  // A link-style button always paints the normal cell, so hover and press do not change its face.
  const int cell = link_style_ ? kCellNormal : StateCell();
  const SomInk ink = DecideInk(SomPiece::kButton, IsEnabled() ? cell : kInkDisabled, CurrentLook());
  if (background_ && ink.skin) background_->DrawTall(hdc, 0, 0, Width(), Height(), cell);
  // A background that is a glyph (the language chevron) stays a glyph.
  if (background_ && !ink.skin && !PaintImageInLook(hdc, *background_, 0, 0, cell))
    PaintInkBox(hdc, {0, 0, Width(), std::max(Height(), background_->GetCellHeight())}, ink);
  // This steps past the icon by the same Px(5) gap UpdateLayout counted.
  int text_x = content_x_;
  if (icon_) {
    const int y = (Height() - icon_->GetCellHeight()) / 2;
    DrawImageInLook(hdc, *icon_, content_x_, y, icon_cell_);
    text_x += icon_->GetCellWidth() + Px(5);
  }
  // Text is drawn only over a background.
  if (text_.empty() || !background_) return;
  SavedTextState saved(hdc);
  SetBkMode(hdc, TRANSPARENT);
  SelectObject(hdc, SkinFont(bold_ ? 6 : 3));
  SetTextColor(hdc, InkTextColour(ink, IsEnabled(), text_colour_, kSomDisabledTextColour));
  RECT box;
  UINT format = DT_VCENTER | DT_SINGLELINE;
  // With an icon the text starts right after it, left-aligned. Without one it is centred over the
  // whole width.
  if (icon_) {
    box = {text_x, 0, text_x + 1000, std::max(Height(), background_->GetCellHeight())};
  } else {
    box = {0, 0, Width(), std::max(Height(), background_->GetCellHeight())};
    format |= DT_CENTER;
  }
  DrawKeyedText(hdc, text_, &box, format, KeyMarkShown() ? key_mark() : AccessKeyChoice::kNoMark);
}

bool CSomButton4::OnSetCursor(POINT) {
  // Returning false leaves the cursor to default handling for ordinary buttons.
  if (!link_style_) return false;
  SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32649)));  // IDC_HAND
  return true;
}

}  // namespace norvale
