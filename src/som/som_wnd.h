// The toolkit's element: a plain object with a rectangle in its host window's
// client area, painted and fed mouse input by the host's element manager.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <string>

#include "som/access_facts.h"
#include "som/access_keys.h"

namespace norvale {

class ISomWndManager;

enum SomWndFlags : uint32_t {
  kSomVisible = 1u << 0,
  kSomAutoSize = 1u << 1,     // the element sizes itself to its image or text
  kSomDisabled = 1u << 2,     // no mouse input, disabled look
  kSomTransparent = 1u << 3,  // the host background is painted under it first
  kSomUnlisted = 1u << 4,     // never shown to screen readers (an unused slot)
};

class CSomWnd {
 public:
  CSomWnd() = default;
  CSomWnd(const CSomWnd&) = delete;
  CSomWnd& operator=(const CSomWnd&) = delete;
  virtual ~CSomWnd() = default;

  virtual void Destroy() { delete this; }
  virtual void OnCreate() {}
  virtual void OnDetach() {}
  virtual void OnTick() {}
  virtual void OnMove(int /*x*/, int /*y*/) {}
  virtual void OnSize(int /*cx*/, int /*cy*/) {}
  // The device context's origin is the element's top-left corner. clip_right is
  // -1 or a right edge not to draw past; part 0 is the whole element.
  virtual void Paint(HDC hdc, int clip_right, int part) = 0;
  virtual void OnCaptureLost() {}
  // Points are relative to the element's top-left corner.
  virtual bool OnSetCursor(POINT) { return false; }
  virtual bool OnLButtonDown(POINT) { return false; }
  virtual bool OnLButtonUp(POINT) { return false; }
  virtual bool OnLButtonDblClk(POINT) { return false; }
  virtual bool OnMouseMove(POINT) { return false; }
  virtual void OnMouseEnter(POINT) {}
  virtual void OnMouseLeave() {}
  virtual void GetToolTipText(int /*tool_id*/, NMTTDISPINFOW* /*info*/) {}
  // Keyboard: how many places the focus can stop at in the element (a button
  // one, a text one per link), where stop n lies (element coordinates) and
  // what Space or Enter does there: what a click does.
  virtual int FocusStops() const { return 0; }
  virtual RECT FocusRect(int /*stop*/) const { return {0, 0, Width(), Height()}; }
  virtual void OnKeyActivate(int /*stop*/) {}
  // Screen readers: how many things the element shows them, and what each is.
  virtual int AccessItemCount() const { return 1; }
  virtual SomAccessItem AccessItem(int /*index*/) const {
    return BaseAccessItem(SomRole::kGraphic, L"");
  }

  void Create(ISomWndManager* manager, uintptr_t value1, uintptr_t value2, int x, int y, int cx,
              int cy, UINT id, uint32_t flags);
  // Both return the previous state and redraw when it changes.
  bool SetVisible(bool visible);
  bool Enable(bool enable);
  // rect is element-relative (null: the whole element).
  void Redraw(const RECT* rect = nullptr, int part = 0);
  // Back to the empty state, as before Create (the host window went away).
  void Reset();
  // The name a screen reader gives where the element shows no words of its
  // own (an image button); it wins over the element's text.
  void SetAccessName(const wchar_t* name);
  // STATE_SYSTEM_* bits the host adds to what the element says of itself
  // (a menu button's HASPOPUP, a fold's EXPANDED or COLLAPSED); a change is
  // told to screen readers.
  void SetAccessStates(LONG states);
  LONG access_states() const { return access_states_; }
  // Alt+key does what a click does; screen readers are told the shortcut.
  void SetAccessKey(wchar_t key) { access_key_ = key; }
  wchar_t access_key() const { return access_key_; }
  // The character of the element's words underlined while its window shows
  // access keys (an element may carry another's mark: a check box's line).
  void SetKeyMark(size_t mark);
  size_t key_mark() const { return key_mark_; }

  uint32_t flags() const { return flags_; }
  void set_flags(uint32_t flags) { flags_ = flags; }
  bool IsVisible() const { return (flags_ & kSomVisible) != 0; }
  bool IsEnabled() const { return (flags_ & kSomDisabled) == 0; }
  UINT id() const { return id_; }
  const RECT& rect() const { return rect_; }
  void set_rect(const RECT& rect) { rect_ = rect; }
  int Width() const { return rect_.right - rect_.left; }
  int Height() const { return rect_.bottom - rect_.top; }
  ISomWndManager* manager() const { return manager_; }
  uintptr_t value1() const { return value1_; }
  uintptr_t value2() const { return value2_; }

 protected:
  // Resizes through the manager when there is one, else just stores the size.
  void ResizeTo(int cx, int cy);
  // The whole element as one item; `text` names it unless the host gave a name.
  SomAccessItem BaseAccessItem(SomRole role, const std::wstring& text) const;
  // Tells screen readers (EVENT_OBJECT_*) that something of the element changed.
  void NotifyAccess(DWORD event) const;
  // The key mark is to be drawn now (it has one and its window shows the cues).
  bool KeyMarkShown() const;

  uint32_t flags_ = 0;
  UINT id_ = 0;
  RECT rect_ = {};
  ISomWndManager* manager_ = nullptr;
  uintptr_t value1_ = 0;
  uintptr_t value2_ = 0;
  std::wstring access_name_;
  LONG access_states_ = 0;
  wchar_t access_key_ = 0;
  size_t key_mark_ = AccessKeyChoice::kNoMark;
};

class ISomWndManager {
 public:
  virtual void AddElement(CSomWnd* element) = 0;
  virtual void RemoveElement(CSomWnd* element) = 0;
  virtual void SetCapture(CSomWnd* element) = 0;
  virtual void ReleaseCapture(CSomWnd* element) = 0;
  virtual LRESULT SendMessage(UINT msg, WPARAM wparam, LPARAM lparam) = 0;
  virtual LRESULT SendCommand(CSomWnd* sender, WORD code, UINT id) = 0;
  virtual BOOL PostMessage(UINT msg, WPARAM wparam, LPARAM lparam) = 0;
  virtual void SetElementRect(CSomWnd* element, int x, int y, int cx, int cy) = 0;
  virtual void SetElementSize(CSomWnd* element, int cx, int cy) = 0;
  virtual void SetElementPos(CSomWnd* element, int x, int y) = 0;
  virtual void RedrawElement(CSomWnd* element, const RECT* rect, bool force_background,
                             int part) = 0;
  virtual int AddTool(CSomWnd* element, int key, const RECT* rect, int dx, int dy) = 0;
  virtual void RemoveTools(CSomWnd* element) = 0;
  virtual void SuspendDirectDraw() = 0;
  virtual void ResumeDirectDraw() = 0;
  virtual void PaintBackground(HDC hdc, const RECT* rect) = 0;
  virtual void PaintElements(HDC hdc, const RECT* rect) = 0;
  virtual void NotifyAccessChange(const CSomWnd* element, DWORD event) = 0;
  // Whether access keys are underlined now (the window's UISF_HIDEACCEL).
  virtual bool AccessKeysShown() const { return false; }

 protected:
  ~ISomWndManager() = default;
};

}  // namespace norvale
