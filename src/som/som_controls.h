// Ready-made elements: an image, an image button, a text button with a
// stretchable background and optional icon, the tooltip mix-in for buttons,
// and a check box. Each picks a cell of its image strip by its state.
#pragma once

#include <windows.h>

#include <string>

#include "som/som_bitmap.h"
#include "som/som_wnd.h"

namespace norvale {

constexpr COLORREF kSomDisabledTextColour = 0x808080;

// Face cells of every button strip.
enum SomButtonCell { kCellNormal = 0, kCellHover = 1, kCellPressed = 2, kCellDisabled = 3 };

class CSomImageWnd : public CSomWnd {
 public:
  void SetImage(CSomBitmap* image, int cell);
  CSomBitmap* image() const { return image_; }
  int cell() const { return cell_; }

  void OnCreate() override { Fit(); }
  void Paint(HDC hdc, int clip_right, int part) override;

 private:
  void Fit();

  CSomBitmap* image_ = nullptr;
  int cell_ = 0;
};

// The click shared by every button: press takes the capture, release gives it
// back, and the command goes out when the capture is lost over the element.
class CSomClickable : public CSomWnd {
 public:
  bool OnLButtonDown(POINT point) override;
  bool OnLButtonUp(POINT point) override;
  bool OnLButtonDblClk(POINT point) override { return OnLButtonDown(point); }
  void OnCaptureLost() override;
  void OnMouseEnter(POINT point) override;
  void OnMouseLeave() override;
  int FocusStops() const override { return 1; }
  void OnKeyActivate(int stop) override;
  SomAccessItem AccessItem(int index) const override;

  bool hovered() const { return hover_; }
  bool pressed() const { return pressed_; }
  // 3 disabled, 2 hover and pressed, 1 hover, 0 otherwise.
  int StateCell() const;

 protected:
  // Released over the element: by default sends the element's command.
  virtual void OnClicked();
  void ResetMouseState() { hover_ = pressed_ = false; }

  bool hover_ = false;
  bool pressed_ = false;
};

class CSomButton3 : public CSomClickable {
 public:
  void SetFaceImage(CSomBitmap* image);
  void SetOverlay(CSomBitmap* image, int cell) {
    overlay_ = image;
    overlay_cell_ = cell;
  }

  void OnCreate() override;
  void Paint(HDC hdc, int clip_right, int part) override;

 private:
  CSomBitmap* overlay_ = nullptr;
  int overlay_cell_ = 0;
  CSomBitmap* face_ = nullptr;
};

class CSomButton4 : public CSomClickable {
 public:
  virtual void SetText(const wchar_t* text);
  void SetTextFormat(const wchar_t* format, ...);
  virtual void SetIcon(CSomBitmap* icon, int cell);

  void set_text_colour(COLORREF colour) { text_colour_ = colour; }
  void set_bold(bool bold) { bold_ = bold; }
  void set_background(CSomBitmap* background) { background_ = background; }
  void set_link_style(bool link_style) { link_style_ = link_style; }
  const std::wstring& text() const { return text_; }
  int content_offset() const { return content_x_; }
  // Makes the button at least `width` by `height`, and larger when its text
  // in its font needs more (a larger text size): the face grows, the text is
  // never cut.
  void FitText(int width, int height);

  void OnCreate() override;
  void Paint(HDC hdc, int clip_right, int part) override;
  bool OnSetCursor(POINT point) override;
  SomAccessItem AccessItem(int index) const override;

 protected:
  virtual void UpdateLayout();

  std::wstring text_;
  COLORREF text_colour_ = 0;
  bool bold_ = false;
  CSomBitmap* icon_ = nullptr;
  int icon_cell_ = 0;
  CSomBitmap* background_ = nullptr;
  int content_x_ = 0;
  bool link_style_ = false;
};

// Adds a tooltip text to a button: a tool covering the element while the
// pointer is over it, its text asked for through the manager.
template <class T>
class CSomWndTipImpl : public T {
 public:
  void SetToolTipText(const wchar_t* text) { tip_ = text ? text : L""; }
  const std::wstring& tool_tip_text() const { return tip_; }

  void OnMouseEnter(POINT point) override {
    if (!tip_.empty() && this->manager_) this->manager_->AddTool(this, 0, nullptr, 0, 0);
    T::OnMouseEnter(point);
  }
  void OnMouseLeave() override {
    if (this->manager_) this->manager_->RemoveTools(this);
    T::OnMouseLeave();
  }
  void GetToolTipText(int, NMTTDISPINFOW* info) override {
    info->lpszText = const_cast<wchar_t*>(tip_.c_str());
  }
  // A button without words is read by its tooltip, as a person sees it.
  SomAccessItem AccessItem(int index) const override {
    SomAccessItem item = T::AccessItem(index);
    if (item.name.empty()) item.name = tip_;
    return item;
  }

 protected:
  std::wstring tip_;
};

class CSomCheckBox : public CSomClickable {
 public:
  // image: 12 cells (unchecked, checked, indeterminate; each normal, hover,
  // pressed, disabled). always_check: a click sets the check instead of toggling.
  CSomCheckBox(CSomBitmap* image, bool always_check) : image_(image), always_check_(always_check) {}

  void SetCheck(bool checked);
  bool GetCheck() const { return checked_; }
  void SetIndeterminate(bool indeterminate);
  bool indeterminate() const { return indeterminate_; }
  void SetText(const wchar_t* text);
  void set_text_colour(COLORREF colour) { text_colour_ = colour; }
  int ImageCell() const;

  void OnCreate() override;
  void Paint(HDC hdc, int clip_right, int part) override;
  SomAccessItem AccessItem(int index) const override;

 protected:
  void OnClicked() override;

 private:
  void Layout();

  bool checked_ = false;
  bool indeterminate_ = false;
  int text_height_ = 0;
  COLORREF text_colour_ = 0;
  CSomBitmap* image_;
  bool always_check_;
  std::wstring text_;
};

// A check box in the skin's look.
class CLFCheckBox : public CSomCheckBox {
 public:
  CLFCheckBox();
};

}  // namespace norvale
