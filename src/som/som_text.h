// The toolkit's text element: markup laid out as runs of uniform font, colour
// and link target, on one line or wrapped at a width; link runs react to the
// mouse and, when clicked, send a command to the host or open their target
// with the shell.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "som/markup.h"
#include "som/som_wnd.h"

namespace norvale {

// Links read at 4.5:1 or more on the white and light grey the windows draw
// them on, at rest and under the pointer (where they darken and underline).
constexpr COLORREF kSomLinkHoverColour = 0x964A0A;
constexpr COLORREF kSomLinkColour = 0xC9630B;
constexpr COLORREF kSomTextDisabledColour = 0xC7C7C7;

class CSomTextWnd : public CSomWnd {
 public:
  // A run's characters on one line.
  struct Piece {
    size_t begin;
    size_t length;
    RECT rect;  // element coordinates
  };
  struct Run {
    MarkupRun markup;
    RECT rect;  // element coordinates: around all its pieces
    std::vector<Piece> pieces;
  };

  void SetText(const wchar_t* markup);
  // printf rules (wide), then SetText; used to put command ids into "button:%d".
  void SetTextFormat(const wchar_t* format, ...);
  void SetDefaultColor(COLORREF colour);
  // Fields the owner sets before the text. The default font is a font table
  // entry (1 to 10), so that a change of face reaches the text too.
  void set_default_font(int number) { default_font_ = number; }
  void set_width_limit(int limit) { width_limit_ = limit; }
  // Lines no wider than `width` (0: one line): the words wrap, and the
  // element grows downwards instead of cutting the text. Lays the text out again.
  void SetWrapWidth(int width);
  // Lines after wrapping, and the height of the first (to centre a check box
  // or an icon against it).
  int line_count() const { return lines_; }
  int first_line_height() const { return first_line_height_; }
  void set_alignment(UINT format) { alignment_ = format; }
  void set_multi_line(bool multi_line) { multi_line_ = multi_line; }
  // The words are read as another element's name (a check box's): a screen
  // reader gets only the links, so it does not hear the sentence twice.
  void set_words_read_elsewhere(bool elsewhere) { words_elsewhere_ = elsewhere; }

  const std::vector<Run>& runs() const { return runs_; }
  const std::wstring& source() const { return source_; }
  int hover_run() const { return hover_; }
  int pressed_run() const { return pressed_; }

  void OnCreate() override;
  void Paint(HDC hdc, int clip_right, int part) override;
  void OnCaptureLost() override;
  bool OnSetCursor(POINT point) override;
  bool OnLButtonDown(POINT point) override;
  bool OnLButtonUp(POINT point) override;
  bool OnLButtonDblClk(POINT point) override { return OnLButtonDown(point); }
  bool OnMouseMove(POINT point) override;
  void OnMouseLeave() override;
  // One stop per link, in reading order.
  int FocusStops() const override;
  RECT FocusRect(int stop) const override;
  void OnKeyActivate(int stop) override;
  // The whole text, then each link.
  int AccessItemCount() const override { return 1 + FocusStops(); }
  SomAccessItem AccessItem(int index) const override;

 private:
  // The run of the n-th link, or -1.
  int LinkRun(int stop) const;
  HFONT RunFont(const Run& run) const;
  int RunAt(POINT point) const;
  bool IsLink(int index) const { return index >= 0 && !runs_[index].markup.link.empty(); }
  void RedrawRun(int index);
  void Layout();
  void Activate(const std::wstring& target);

  std::wstring source_;
  std::vector<Run> runs_;
  int default_font_ = 1;
  COLORREF default_colour_ = 0;
  int width_limit_ = -1;
  int wrap_width_ = 0;
  int lines_ = 0;
  int first_line_height_ = 0;
  int hover_ = -1;
  int pressed_ = -1;
  UINT alignment_ = DT_BOTTOM;
  bool multi_line_ = false;
  bool words_elsewhere_ = false;
};

}  // namespace norvale
