// The system's own message box (MessageBoxW) as the person at the screen sees
// and answers it: its caption, text, owner, icon and buttons read from its
// window, and a click on one of its buttons.
#pragma once

#include <windows.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/box_answerer.h"

namespace norvale::test {

struct ShownSystemBox {
  HWND owner = nullptr;
  std::wstring caption;
  std::wstring text;
  std::vector<int> buttons;  // ids of the shown buttons, ascending (IDYES before IDNO)
  HICON icon = nullptr;      // null when the box shows none
};

namespace system_box_detail {

// The box's message is its static text control 0xFFFF on Windows and Wine
// alike; the icon's control id differs between them, so it is found by style.
constexpr int kTextId = 0xFFFF;

inline bool IsClass(HWND window, const wchar_t* name) {
  wchar_t kind[32] = {};
  GetClassNameW(window, kind, 32);
  return _wcsicmp(kind, name) == 0;
}

inline BOOL CALLBACK ReadChild(HWND child, LPARAM into) {
  auto* shown = reinterpret_cast<ShownSystemBox*>(into);
  if (!IsWindowVisible(child)) return TRUE;
  if (IsClass(child, L"Button")) {
    shown->buttons.push_back(GetDlgCtrlID(child));
  } else if (IsClass(child, L"Static") &&
             (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
    shown->icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
  }
  return TRUE;
}

}  // namespace system_box_detail

// Nothing when the window is not a system message box.
inline std::optional<ShownSystemBox> ReadSystemBox(HWND box) {
  HWND text = GetDlgItem(box, system_box_detail::kTextId);
  if (text == nullptr || !system_box_detail::IsClass(text, L"Static")) return std::nullopt;
  ShownSystemBox shown;
  shown.owner = GetWindow(box, GW_OWNER);
  wchar_t buffer[1024] = {};
  GetWindowTextW(box, buffer, 1024);
  shown.caption = buffer;
  buffer[0] = L'\0';
  GetDlgItemTextW(box, system_box_detail::kTextId, buffer, 1024);
  shown.text = buffer;
  EnumChildWindows(box, &system_box_detail::ReadChild, reinterpret_cast<LPARAM>(&shown));
  std::sort(shown.buttons.begin(), shown.buttons.end());
  return shown;
}

// Clicks the middle of the shown button `id`; false when the box shows none.
inline bool ClickSystemBoxButton(HWND box, int id) {
  HWND button = GetDlgItem(box, id);
  if (button == nullptr || !IsWindowVisible(button)) return false;
  RECT r = {};
  GetClientRect(button, &r);
  ClickAt(button, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  return true;
}

// An answer that clicks no button: the person closes the window the box
// belongs to, which takes the box down with it.
constexpr int kCloseOwner = 0;

// Answers every box that shows, in turn, with the next of `answers` (a button
// id or kCloseOwner), then with `otherwise`, and keeps what each box showed.
class SystemBoxPerson {
 public:
  explicit SystemBoxPerson(std::vector<int> answers, int otherwise = IDNO)
      : answers_(std::move(answers)), otherwise_(otherwise), answerer_([this](HWND box) {
          Answer(box);
        }) {}

  // The boxes seen so far, in order; a window that was no system box shows
  // as an empty one.
  std::vector<ShownSystemBox> seen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }

 private:
  void Answer(HWND box) {
    size_t turn;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      turn = seen_.size();
      seen_.push_back(ReadSystemBox(box).value_or(ShownSystemBox{}));
    }
    int answer = turn < answers_.size() ? answers_[turn] : otherwise_;
    HWND owner = GetWindow(box, GW_OWNER);
    if (answer == kCloseOwner && owner != nullptr) {
      PostMessageW(owner, WM_CLOSE, 0, 0);
      return;
    }
    // A box without an owner to close or without the button still goes
    // away, so the test fails on what it saw instead of at its time limit.
    if (answer == kCloseOwner) answer = otherwise_;
    if (!ClickSystemBoxButton(box, answer)) PostMessageW(box, WM_COMMAND, answer, 0);
  }

  const std::vector<int> answers_;
  const int otherwise_;
  mutable std::mutex mutex_;
  std::vector<ShownSystemBox> seen_;
  BoxAnswerer answerer_;  // last: stops watching before the rest goes
};

}  // namespace norvale::test
