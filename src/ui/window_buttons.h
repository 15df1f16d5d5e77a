// The two buttons of the installer's own windows: the options button of the
// main window (text with an arrow icon at one side) and the folder button of
// the options window (a path shortened in its middle, whole in its tooltip).
#pragma once

#include <windows.h>

#include "som/som_controls.h"

namespace norvale {

class CIconButton : public CSomWndTipImpl<CSomButton4> {
 public:
  // The text is also the tooltip; the button is resized to its content.
  void SetText(const wchar_t* text) override;
  void SetIcon(CSomBitmap* icon, int cell) override { SetIcon(icon, cell, icon_left_); }
  void SetIcon(CSomBitmap* icon, int cell, bool icon_left);
  bool icon_left() const { return icon_left_; }

  void Paint(HDC hdc, int clip_right, int part) override;

 protected:
  void UpdateLayout() override;

 private:
  bool icon_left_ = true;
};

class CPathButton : public CSomWndTipImpl<CSomButton4> {
 public:
  // The text is also the tooltip, so the whole path can be read.
  void SetText(const wchar_t* text) override;
  void Paint(HDC hdc, int clip_right, int part) override;
};

}  // namespace norvale
