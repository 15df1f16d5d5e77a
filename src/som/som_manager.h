// The element manager that lives inside every host window: it alone knows the
// elements' stacking order, which element holds the mouse capture and which
// one is hovered; elements only react to what it tells them.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "som/som_wnd.h"

namespace norvale {

constexpr UINT_PTR kSomTickTimer = 54321;
constexpr UINT kSomTickMs = 100;

// The tooltip registry of a host: tools belong to elements and are told apart
// by a key; the texts are asked of the element through TTN_GETDISPINFOW.
class CSomToolTipAdpater {
 public:
  // The tooltip control (null: tools are only recorded) and the tools' owner.
  void SetToolTipWindow(HWND tooltip, HWND owner) {
    tooltip_ = tooltip;
    tool_owner_ = owner;
  }
  HWND tooltip_window() const { return tooltip_; }

 protected:
  struct Tool {
    CSomWnd* element;
    int key;
    bool whole_element;
    RECT rect;
  };
  int AddToolFor(CSomWnd* element, int key, const RECT* rect, int dx, int dy);
  void RemoveToolsOf(CSomWnd* element);
  CSomWnd* ToolOwner(int tool_id) const;
  // Forgets every tool and the control (the host window and its tooltip are gone).
  void ForgetTools();

 private:
  std::map<int, Tool> tools_;
  std::map<CSomWnd*, std::map<int, int>> element_tools_;  // element -> key -> tool id
  HWND tooltip_ = nullptr;
  HWND tool_owner_ = nullptr;
};

class CSomAccessible;

class CSomWndManager : public ISomWndManager, public CSomToolTipAdpater {
 public:
  CSomWndManager() = default;
  CSomWndManager(const CSomWndManager&) = delete;
  CSomWndManager& operator=(const CSomWndManager&) = delete;
  ~CSomWndManager();

  void AddElement(CSomWnd* element) override;
  void RemoveElement(CSomWnd* element) override;
  void SetCapture(CSomWnd* element) override;
  void ReleaseCapture(CSomWnd* element) override;
  LRESULT SendMessage(UINT msg, WPARAM wparam, LPARAM lparam) override;
  LRESULT SendCommand(CSomWnd* sender, WORD code, UINT id) override;
  BOOL PostMessage(UINT msg, WPARAM wparam, LPARAM lparam) override;
  void SetElementRect(CSomWnd* element, int x, int y, int cx, int cy) override;
  void SetElementSize(CSomWnd* element, int cx, int cy) override;
  void SetElementPos(CSomWnd* element, int x, int y) override;
  void RedrawElement(CSomWnd* element, const RECT* rect, bool force_background,
                     int part) override;
  int AddTool(CSomWnd* element, int key, const RECT* rect, int dx, int dy) override;
  void RemoveTools(CSomWnd* element) override;
  void SuspendDirectDraw() override { draw_immediately_ = false; }
  void ResumeDirectDraw() override;
  // Default: the host window class's background brush. Hosts draw their skin here.
  void PaintBackground(HDC hdc, const RECT* rect) override;
  void PaintElements(HDC hdc, const RECT* rect) override;
  void NotifyAccessChange(const CSomWnd* element, DWORD event) override;
  bool AccessKeysShown() const override { return keys_shown_; }

  // The host calls this first from its message map; true when handled.
  bool ProcessMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, LRESULT& result);

  // The topmost visible, enabled element under a client point, or null.
  CSomWnd* ElementAt(POINT client_point) const;
  HWND host() const { return host_; }
  CSomWnd* capture_element() const { return capture_; }
  CSomWnd* hover_element() const { return hover_; }
  const std::vector<CSomWnd*>& elements() const { return elements_; }

  // Keyboard focus. The tab order lists elements (each offers its own stops);
  // empty means the stacking order. The focus may rest on a stop that is not
  // available now (a disabled button): it shows no ring and Space/Enter do
  // nothing there, and Tab moves on from its place.
  void SetTabOrder(std::vector<CSomWnd*> order) { tab_order_ = std::move(order); }
  void SetFocusElement(CSomWnd* element, int stop = 0);
  CSomWnd* focus_element() const { return focus_; }
  // The button Enter presses wherever the focus is, except on another button
  // or a link (null: none).
  void SetDefaultElement(CSomWnd* element) { default_ = element; }
  // What the element stands for includes `companion` (a button's picture and
  // label beside it): the focus ring goes round both.
  void AddFocusCompanion(const CSomWnd* element, const CSomWnd* companion) {
    focus_companions_.push_back({element, companion});
  }
  int focus_stop() const { return focus_stop_; }
  // Tab or Shift+Tab; false when no stop can take the focus.
  bool MoveFocus(bool backward);
  // Where MoveFocus would go, without going there.
  bool NextFocus(bool backward, CSomWnd** element, int* stop) const;
  // The focus moved here by the keyboard from another window: the window
  // takes the keyboard and shows the ring, as after a key of its own.
  void TakeKeyboard(CSomWnd* element, int stop = 0);
  // Whether the focus ring is shown: after the first keyboard use, as long as
  // the window has the keyboard and the focused stop is available.
  bool FocusRingShown() const;
  // A window just opened: its ring shows at once when the press that opened
  // it was a key (the keyboard user is looking for the focus), not a click.
  void FollowLastInput();
  // Keys and mouse presses of every toolkit window tell which came last.
  static void NoteInput(bool key);
  bool focus_cues_shown() const { return cues_shown_; }
  // A character typed with Alt: the shown element whose access key it is acts
  // as a click would (a check box takes the focus too); false when no
  // element has that key, so that the system's own Alt keys go on.
  bool OnAccessKey(wchar_t typed);

  // Screen readers. Children are numbered from 1 in reading order: the tab
  // order's elements, then the others in stacking order; each element gives
  // one child per item it offers.
  LONG AccessChildCount() const;
  // The item and its STATE_SYSTEM_* bits; false when there is no such child.
  bool AccessChild(LONG id, SomAccessItem* item, LONG* state) const;
  // The child's rectangle on the screen.
  bool AccessChildScreenRect(LONG id, RECT* screen) const;
  // The child holding the keyboard focus, or 0 (none, or the window lacks it).
  LONG AccessFocusChild() const;
  // The child under a client point, or 0.
  LONG AccessChildAt(POINT client_point) const;
  // What a click on the child does, done once the caller has returned, since
  // it may open a menu or a message box; false when it has no action now.
  bool PostAccessAction(LONG id);
  bool FocusAccessChild(LONG id);
  // The window is a dialog to screen readers (a message box): named by its
  // caption, with its message as its description, which readers speak when
  // it appears.
  void SetAccessDialog(std::wstring description) {
    access_dialog_ = true;
    access_description_ = std::move(description);
  }
  bool access_dialog() const { return access_dialog_; }
  const std::wstring& access_description() const { return access_description_; }

 private:
  struct FocusStop {
    CSomWnd* element;
    int stop;
  };
  std::vector<FocusStop> FocusStops() const;
  static bool StopAvailable(const FocusStop& stop);
  // What the focused stop is to a screen reader; kNone without a focus.
  SomRole FocusRole() const;
  // Where the focused stop lies (client coordinates), available or not.
  bool FocusPlace(RECT* target) const;
  // The ring's target in client coordinates; false when none is to be drawn.
  bool FocusTarget(RECT* target) const;
  void InvalidateFocusRing();
  void PaintFocusRingOn(HDC hdc);
  void ShowFocusCues();
  // Alt was pressed: access keys are underlined, and the focus shown.
  void ShowAccessKeys();
  void SetAccessKeysShown(bool shown);
  // The person asked Windows to underline access keys always.
  static bool SystemUnderlinesAccessKeys();
  void DropKeyCharacter();
  bool OnKeyDown(WPARAM key, LPARAM flags);
  bool ProcessKeyboardMessage(UINT msg, WPARAM wparam, LPARAM lparam, LRESULT& result);

  struct AccessRef {
    CSomWnd* element;
    int item;
  };
  std::vector<AccessRef> AccessRefs() const;
  // Whether the item is what holds the focus.
  bool IsFocusItem(const AccessRef& ref, const SomAccessItem& item) const;
  LONG AccessIdOf(const CSomWnd* element, int stop) const;
  bool ProcessAccessMessage(UINT msg, WPARAM wparam, LPARAM lparam, LRESULT& result);
  void ReleaseAccessible();
  // EVENT_OBJECT_FOCUS for the focused element, when the window has the keyboard.
  void AnnounceFocus() const;

  void PaintElement(HDC window_dc, CSomWnd* element, bool visible, bool background, bool exclude,
                    int part);
  void Paint(HDC hdc, const RECT& rect);
  void OnMouseMove(POINT point);
  bool OnButton(UINT msg, POINT point);
  void OnTick();
  void OnHostDestroyed();
  void ApplyRect(CSomWnd* element, const RECT& next);

  bool redraw_enabled_ = true;
  bool draw_immediately_ = true;
  HWND host_ = nullptr;
  std::vector<CSomWnd*> elements_;
  CSomWnd* capture_ = nullptr;
  CSomWnd* hover_ = nullptr;
  std::vector<CSomWnd*> tab_order_;
  CSomWnd* focus_ = nullptr;
  int focus_stop_ = 0;
  CSomWnd* default_ = nullptr;
  std::vector<std::pair<const CSomWnd*, const CSomWnd*>> focus_companions_;
  bool access_dialog_ = false;
  std::wstring access_description_;
  bool cues_shown_ = false;
  bool keys_shown_ = false;
  CSomAccessible* accessible_ = nullptr;
};

}  // namespace norvale
