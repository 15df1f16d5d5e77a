// The skinned modal message box: the message in lines beside the message
// icon, the logo at the top left and up to three buttons at the bottom right,
// captioned from the process-wide caption table.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "som/som_bitmap.h"
#include "som/som_controls.h"
#include "som/som_text.h"
#include "ui/lf_dialog.h"

namespace norvale {

// The logo of a box whose caller names none.
constexpr UINT kDefaultMessageBoxLogo = 10106;

class CMsgBoxDialog : public CLFDialog {
 public:
  // `logo` is a PNG resource id (0: the default logo). Only the types 0 (OK)
  // and 1 (OK, Cancel) have buttons of their own; any other type shows OK.
  CMsgBoxDialog(const std::wstring& text, UINT logo, UINT type);

  bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam,
                            LRESULT& result) override;
  void PaintBackground(HDC hdc, const RECT* rect) override;

  // The box shown in `window`; null for any other window.
  static CMsgBoxDialog* FromWindow(HWND window);

  // Line elements exist from construction until the window is destroyed.
  const std::vector<std::unique_ptr<CSomTextWnd>>& lines() const { return lines_; }
  // 0 first, 1 second, 2 third (rightmost) button.
  const CSomButton4& button(int index) const { return buttons_[index]; }
  // What closing the box without a button gives.
  int close_result() const { return result_; }
  // False when the logo resource is missing or not an image; known once the
  // box is set up.
  bool HasLogo() const { return has_logo_; }

 private:
  void OnInitDialog(HWND hwnd);
  void CreateButtons();
  void FitToLines(HWND hwnd);
  void Layout(int cx, int cy);
  // The size the buttons were made for their captions.
  SIZE ButtonSize() const;
  // The message as one text for a screen reader; an alert and the box's sound.
  std::wstring WholeMessage() const;
  void Announce(HWND hwnd);

  std::vector<std::unique_ptr<CSomTextWnd>> lines_;
  CSomButton4 buttons_[3];
  UINT type_;
  std::unique_ptr<CSomBitmap> logo_;
  int result_ = IDOK;
  bool has_logo_ = false;
  bool announced_ = false;
};

}  // namespace norvale
