// The skinned message box: building, sizing, layout, painting and the
// messages that end it.
#include "ui/message_box_dialog.h"

#include <algorithm>

#include "som/high_contrast_paint.h"
#include "som/som_scale.h"
#include "som/som_skin.h"
#include "ui/message_box.h"
#include "ui/message_box_layout.h"
#include "ui/message_kind.h"
#include "ui/window_colours.h"
#include "ui/window_placement.h"

namespace norvale {
namespace {

constexpr wchar_t kBoxProperty[] = L"VXNorvaleMessageBox";
constexpr int kLineFont = 5;
constexpr COLORREF kLineColour = kMessageText;
constexpr COLORREF kButtonTextColour = kOutlineButtonText;

// The ids that end the box: the standard answers a Windows message box gives.
bool EndsTheBox(UINT id) { return (id >= IDOK && id <= IDNO) || id == IDCONTINUE; }

struct ButtonPlan {
  bool visible;
  UINT id;
};

// The width of the work area of the monitor the box opens on.
int WorkAreaWidth(HWND hwnd) {
  MONITORINFO info = {};
  info.cbSize = sizeof(info);
  HWND owner = GetWindow(hwnd, GW_OWNER);
  if (!GetMonitorInfoW(MonitorFromWindow(owner ? owner : hwnd, MONITOR_DEFAULTTOPRIMARY), &info))
    return GetSystemMetrics(SM_CXSCREEN);
  return info.rcWork.right - info.rcWork.left;
}

}  // namespace

CMsgBoxDialog::CMsgBoxDialog(const std::wstring& text, UINT logo, UINT type)
    : type_(type),
      logo_(std::make_unique<CSomBitmap>(logo != 0 ? logo : kDefaultMessageBoxLogo)) {
  // The pieces are markup, never a format: a message holding "%" shows as written.
  for (const std::wstring& piece : SplitMessageLines(text)) {
    lines_.push_back(std::make_unique<CSomTextWnd>());
    lines_.back()->SetText(piece.c_str());
  }
}

CMsgBoxDialog* CMsgBoxDialog::FromWindow(HWND window) {
  return window ? static_cast<CMsgBoxDialog*>(GetPropW(window, kBoxProperty)) : nullptr;
}

bool CMsgBoxDialog::ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam,
                                         LRESULT& result) {
  const bool handled = ProcessMessage(hwnd, msg, wparam, lparam, result);
  if (msg == WM_DESTROY) {
    // The manager has let go of every element; the lines go with the window.
    RemovePropW(hwnd, kBoxProperty);
    lines_.clear();
    return handled;
  }
  if (handled) return true;
  // The base dialog's map is not chained: the box has no close button.
  switch (msg) {
    case WM_INITDIALOG:
      OnInitDialog(hwnd);
      result = TRUE;
      return true;
    case WM_SHOWWINDOW:
      if (wparam && !announced_) {
        announced_ = true;
        Announce(hwnd);
      }
      return false;
    case WM_SIZE:
      if (wparam != SIZE_MINIMIZED) {
        Layout(LOWORD(lparam), HIWORD(lparam));
        RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
      }
      result = 0;
      return true;
    case WM_COMMAND:
      if (HIWORD(wparam) == 0 && EndsTheBox(LOWORD(wparam))) {
        EndDialog(hwnd, LOWORD(wparam));
        result = 0;
        return true;
      }
      return false;
    case WM_KEYDOWN:
      // The manager took Tab, Space and Enter. Esc is what closing the box
      // gives (OK for a box with one button), not Cancel regardless.
      if (wparam != VK_ESCAPE || (lparam & (1 << 30))) return false;
      EndDialog(hwnd, result_);
      result = 0;
      return true;
    case WM_LBUTTONDOWN:
      // No element took the press: the background drags the box.
      ::SendMessageW(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
      result = 0;
      return true;
    case WM_CLOSE:
      EndDialog(hwnd, result_);
      result = 0;
      return true;
    default:
      return false;
  }
}

void CMsgBoxDialog::OnInitDialog(HWND hwnd) {
  SetPropW(hwnd, kBoxProperty, this);
  SetWindowTextW(hwnd, MessageBoxCaption(kCaptionTitle).c_str());
  if ((type_ & 7) != 0) result_ = IDCANCEL;
  has_logo_ = logo_->Load();
  const int wrap = MessageLineWrapWidth(WorkAreaWidth(hwnd), SkinDpi());
  for (const std::unique_ptr<CSomTextWnd>& line : lines_) {
    line->set_default_font(kLineFont);
    line->SetDefaultColor(kLineColour);
    line->Create(this, 0, 0, 0, 0, 0, 0, 0, kSomVisible | kSomAutoSize);
    line->SetWrapWidth(wrap);
  }
  CreateButtons();
  FitToLines(hwnd);
  SetAccessDialog(WholeMessage());
}

std::wstring CMsgBoxDialog::WholeMessage() const {
  // The lines' words, one space between them however the lines end.
  std::wstring message;
  for (const std::unique_ptr<CSomTextWnd>& line : lines_) {
    const std::wstring words = line->AccessItem(0).name;
    const size_t first = words.find_first_not_of(L" \t");
    if (first == std::wstring::npos) continue;
    if (!message.empty()) message += L' ';
    message += words.substr(first, words.find_last_not_of(L" \t") - first + 1);
  }
  return message;
}

void CMsgBoxDialog::Announce(HWND hwnd) {
  // As the system's box does: its sound, and an alert on which screen
  // readers read the dialog's caption and message before its button.
  MessageBeep(type_ & MB_ICONMASK);
  NotifyWinEvent(EVENT_SYSTEM_ALERT, hwnd, OBJID_CLIENT, CHILDID_SELF);
}

void CMsgBoxDialog::CreateButtons() {
  const bool ok_cancel = (type_ & 0xF) == kBoxOkCancel;
  const ButtonPlan plans[3] = {
      {false, 0},
      {ok_cancel, ok_cancel ? static_cast<UINT>(IDOK) : 0u},
      {true, ok_cancel ? static_cast<UINT>(IDCANCEL) : static_cast<UINT>(IDOK)},
  };
  for (int i = 0; i < 3; ++i) {
    CSomButton4& button = buttons_[i];
    button.set_background(&Skin().dialog_button);
    button.set_text_colour(kButtonTextColour);
    // An unused slot keeps its place but is no button to a screen reader,
    // which would list it as a nameless one.
    button.Create(this, 0, 0, 0, 0, Px(kMsgBoxButtonWidth), Px(kMsgBoxButtonHeight), plans[i].id,
                  plans[i].visible ? static_cast<uint32_t>(kSomVisible) : kSomUnlisted);
    // After Create: the caption is centred in the button's final width.
    const std::wstring caption =
        plans[i].visible ? MessageBoxCaption(static_cast<int>(plans[i].id)) : std::wstring();
    button.SetText(caption.c_str());
  }
  // A larger text size makes every button as large as the largest caption needs.
  SIZE size = {Px(kMsgBoxButtonWidth), Px(kMsgBoxButtonHeight)};
  for (CSomButton4& button : buttons_) {
    button.FitText(size.cx, size.cy);
    size = {std::max(size.cx, static_cast<LONG>(button.Width())),
            std::max(size.cy, static_cast<LONG>(button.Height()))};
  }
  for (CSomButton4& button : buttons_) button.FitText(size.cx, size.cy);
  // Enter answers with the first button shown, as the system's box does.
  SetFocusElement(ok_cancel ? &buttons_[1] : &buttons_[2]);
  FollowLastInput();
}

void CMsgBoxDialog::FitToLines(HWND hwnd) {
  std::vector<SIZE> sizes;
  for (const std::unique_ptr<CSomTextWnd>& line : lines_)
    sizes.push_back({line->Width(), line->Height()});
  const SIZE client = MessageBoxClientSize(sizes, SkinDpi(), ButtonSize());
  RECT frame = {0, 0, client.cx, client.cy};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongW(hwnd, GWL_EXSTYLE)));
  SetWindowPos(hwnd, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  UpdateWindow(hwnd);
  CenterOnWorkArea(hwnd);
}

void CMsgBoxDialog::Layout(int cx, int cy) {
  std::vector<SIZE> sizes;
  for (const std::unique_ptr<CSomTextWnd>& line : lines_)
    sizes.push_back({line->Width(), line->Height()});
  const std::vector<POINT> origins = MessageLineOrigins(sizes, HasLogo(), SkinDpi());
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i]->manager()) SetElementPos(lines_[i].get(), origins[i].x, origins[i].y);
  }
  const std::array<POINT, 3> buttons = MessageButtonOrigins({cx, cy}, SkinDpi(), ButtonSize());
  for (int i = 0; i < 3; ++i) {
    if (buttons_[i].manager()) SetElementPos(&buttons_[i], buttons[i].x, buttons[i].y);
  }
}

SIZE CMsgBoxDialog::ButtonSize() const { return {buttons_[2].Width(), buttons_[2].Height()}; }

void CMsgBoxDialog::PaintBackground(HDC hdc, const RECT*) {
  RECT client = {};
  if (window()) GetClientRect(window(), &client);
  PaintSkinBackground(hdc, Skin().message_box_background, client.right, client.bottom);
  // Without a logo the lines take the icon's place, so the icon goes with the logo.
  if (!HasLogo()) return;
  PaintPicture(hdc, *logo_, 0, 0);
  Skin().message_icon.Draw(hdc, Px(kMsgBoxIconLeft), Px(kMsgBoxIconTop), MessageIconCell(type_));
}

}  // namespace norvale
