// The element manager that lives inside every host window: it alone knows the
// elements' stacking order, which element holds the mouse capture and which
// one is hovered; elements only react to what it tells them.
#pragma once

#include <windows.h>

#include <map>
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

class CSomWndManager : public ISomWndManager, public CSomToolTipAdpater {
 public:
  CSomWndManager() = default;
  CSomWndManager(const CSomWndManager&) = delete;
  CSomWndManager& operator=(const CSomWndManager&) = delete;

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

  // The host calls this first from its message map; true when handled.
  bool ProcessMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, LRESULT& result);

  // The topmost visible, enabled element under a client point, or null.
  CSomWnd* ElementAt(POINT client_point) const;
  HWND host() const { return host_; }
  CSomWnd* capture_element() const { return capture_; }
  CSomWnd* hover_element() const { return hover_; }
  const std::vector<CSomWnd*>& elements() const { return elements_; }

 private:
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
};

}  // namespace norvale
