// What the installer's skinned message box shows, read from its window, and
// a click on one of its buttons. For test programs that link the installer
// windows (norvale_ui).
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "support/box_answerer.h"
#include "ui/message_box_dialog.h"

namespace norvale::test {

struct ShownMessageBox {
  std::wstring title;
  std::vector<std::wstring> lines;
  // The shown buttons, left to right.
  std::vector<std::wstring> captions;
  std::vector<UINT> ids;
  bool has_logo = false;
};

// Nothing when the window is not a skinned message box.
inline std::optional<ShownMessageBox> ReadMessageBox(HWND window) {
  const CMsgBoxDialog* box = CMsgBoxDialog::FromWindow(window);
  if (box == nullptr) return std::nullopt;
  ShownMessageBox shown;
  wchar_t title[256] = {};
  GetWindowTextW(window, title, 256);
  shown.title = title;
  shown.has_logo = box->HasLogo();
  for (const auto& line : box->lines()) shown.lines.push_back(line->source());
  for (int i = 0; i < 3; ++i) {
    if (!box->button(i).IsVisible()) continue;
    shown.captions.push_back(box->button(i).text());
    shown.ids.push_back(box->button(i).id());
  }
  return shown;
}

// Clicks the middle of the shown button at `index` of the shown buttons, left
// to right; false when there is no such button.
inline bool ClickMessageBoxButton(HWND window, size_t index) {
  const CMsgBoxDialog* box = CMsgBoxDialog::FromWindow(window);
  if (box == nullptr) return false;
  size_t seen = 0;
  for (int i = 0; i < 3; ++i) {
    const CSomButton4& button = box->button(i);
    if (!button.IsVisible()) continue;
    if (seen++ != index) continue;
    const RECT& r = button.rect();
    ClickAt(window, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    return true;
  }
  return false;
}

}  // namespace norvale::test
