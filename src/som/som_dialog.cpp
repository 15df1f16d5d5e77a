// Modal skinned dialog: template, dialog procedure and message map.
#include "som/som_dialog.h"

#include <vector>

#include "som/high_contrast_paint.h"
#include "som/som_scale.h"
#include "som/som_skin.h"
#include "som/system_texts.h"

namespace norvale {
namespace {

// DLGTEMPLATE, no menu, default class, empty title, then the font (DS_SETFONT).
std::vector<WORD> BuildTemplate(DWORD style, DWORD ex_style) {
  // DLGTEMPLATE is counted in WORDs. The menu, class, title and font arrays must follow it
  // directly, so they are pushed as WORDs.
  std::vector<WORD> words(sizeof(DLGTEMPLATE) / sizeof(WORD), 0);
  auto* head = reinterpret_cast<DLGTEMPLATE*>(words.data());
  head->style = style | DS_SETFONT;
  head->dwExtendedStyle = ex_style;
  head->cdit = 0;
  head->x = 0;
  head->y = 0;
  head->cx = 187;
  head->cy = 98;
  words.push_back(0);  // menu
  words.push_back(0);  // class
  words.push_back(0);  // title
  // DS_SETFONT makes the point size and the null-terminated face name mandatory after the title.
  words.push_back(8);  // point size
  for (const wchar_t* face = L"MS Shell Dlg"; *face; ++face) words.push_back(*face);
  words.push_back(0);
  return words;
}

}  // namespace

HRGN CreateSomWindowRegion(int cx, int cy) {
  // The corner's curve at the toolkit's DPI; the single pixels cut below
  // soften its first step at any scale.
  HRGN region = CreateRoundRectRgn(0, 0, cx + 1, cy + 1, Px(7), Px(7));
  const POINT corners[4] = {{1, 1}, {cx - 2, 1}, {1, cy - 2}, {cx - 2, cy - 2}};
  for (const POINT& p : corners) {
    HRGN dot = CreateRectRgn(p.x, p.y, p.x + 1, p.y + 1);
    CombineRgn(region, region, dot, RGN_DIFF);
    DeleteObject(dot);
  }
  return region;
}

INT_PTR CSomDialog::DoModal(HWND parent, LPARAM init_param) {
  // The object pointer becomes the creation parameter so DialogProc can bind to it. The caller's
  // value is kept for WM_INITDIALOG.
  init_param_ = init_param;
  std::vector<WORD> words = BuildTemplate(style_, ex_style_);
  return DialogBoxIndirectParamW(GetModuleHandleW(nullptr),
                                 reinterpret_cast<const DLGTEMPLATE*>(words.data()), parent,
                                 &CSomDialog::DialogProc, reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK CSomDialog::DialogProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  // Messages arriving before WM_INITDIALOG find no pointer yet and get FALSE. The lparam swap lets
  // handlers see the caller's init_param instead of the object pointer.
  if (msg == WM_INITDIALOG) {
    auto* self = reinterpret_cast<CSomDialog*>(lparam);
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, DWLP_USER, lparam);
    lparam = self->init_param_;
  }
  auto* self = reinterpret_cast<CSomDialog*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  if (!self) return FALSE;
  LRESULT result = 0;
  const bool handled = self->ProcessWindowMessage(hwnd, msg, wparam, lparam, result);
  // The binding is cleared after the message is handled, and OnFinalMessage runs last, so it may
  // end the object's life.
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, DWLP_USER, 0);
    self->hwnd_ = nullptr;
    self->OnFinalMessage(hwnd);
  }
  if (!handled) return FALSE;
  // WM_INITDIALOG returns its result directly, where TRUE lets the system set the focus. Other
  // results go through DWLP_MSGRESULT.
  if (msg == WM_INITDIALOG) return static_cast<INT_PTR>(result);
  SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, result);
  return TRUE;
}

bool CSomDialog::ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam,
                                      LRESULT& result) {
  if (ProcessMessage(hwnd, msg, wparam, lparam, result)) return true;
  switch (msg) {
    case WM_LBUTTONDOWN:
      // The manager declined: a press on the background, or on an element that
      // lets presses through, drags the window.
      ::SendMessageW(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
      return ProcessMessage(hwnd, msg, wparam, lparam, result);
    case WM_SIZE: {
      if (wparam == SIZE_MINIMIZED) return false;
      const int cx = LOWORD(lparam), cy = HIWORD(lparam);
      ApplyWindowRegion(cx, cy);
      // The close button sits 2 pixels (scaled) from the right edge when maximized and 5
      // otherwise. It is placed only once it has been created.
      const int margin = Px((GetWindowLongW(hwnd, GWL_STYLE) & WS_MAXIMIZE) ? 2 : 5);
      if (close_button_.manager())
        SetElementPos(&close_button_, cx - margin - close_button_.Width(), Px(1));
      return false;
    }
    case WM_INITDIALOG:
      close_button_.SetFaceImage(close_image_ ? close_image_ : &Skin().close_button);
      // The button's id is IDCANCEL, so a click closes the dialog through the WM_COMMAND case with
      // result 2.
      close_button_.Create(this, 0, 0, 0, 0, 0, 0, IDCANCEL, kSomVisible | kSomAutoSize);
      close_button_.SetAccessName(SystemCloseText(hwnd).c_str());
      result = TRUE;
      return true;
    case WM_COMMAND:
      // wparam below 0x10000 means the notification code is 0. Ids 1 to 11 span IDOK through
      // IDCONTINUE, and DoModal returns the id.
      if (wparam < 0x10000 && LOWORD(wparam) >= 1 && LOWORD(wparam) <= 11) {
        EndDialog(hwnd, LOWORD(wparam));
        result = 0;
        return true;
      }
      return false;
    default:
      return false;
  }
}

void CSomDialog::ApplyWindowRegion(int cx, int cy) {
  if (hwnd_) SetWindowRgn(hwnd_, CreateSomWindowRegion(cx, cy), TRUE);
}

void CSomDialog::PaintBackground(HDC hdc, const RECT* rect) {
  // The manager paints the background when there is no image or no window yet.
  if (!background_ || !hwnd_) {
    CSomWndManager::PaintBackground(hdc, rect);
    return;
  }
  RECT client;
  GetClientRect(hwnd_, &client);
  PaintSkinBackground(hdc, *background_, client.right, client.bottom);
}

}  // namespace norvale
