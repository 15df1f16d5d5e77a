// Drawing state shared by the whole toolkit, and scope owners that put a
// device context back as they found it.
#pragma once

#include <windows.h>

#include <string>

namespace norvale {

// The screen-compatible memory device context bitmaps are selected into for
// the time of one draw (one per process instead of one per draw).
HDC SharedMemoryDC();

// The 1024 x 128 off-screen surface transparent elements are composed in.
struct OffscreenSurface {
  HDC dc = nullptr;
  int width = 0;
  int height = 0;
};
const OffscreenSurface& SharedSurface();

// Creates a 32-bit top-down DIB section of width x height, all pixels 0.
HBITMAP CreateDib32(int width, int height, void** bits);

// DrawTextW of words shown as they are (an ampersand is an ampersand), with
// the character at `mark` underlined as an access key; a mark past the
// words (AccessKeyChoice::kNoMark) underlines nothing.
int DrawKeyedText(HDC hdc, const std::wstring& text, RECT* box, UINT format, size_t mark);

class SelectedObject {
 public:
  SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
  ~SelectedObject() { SelectObject(dc_, previous_); }
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

class SavedViewport {
 public:
  explicit SavedViewport(HDC dc) : dc_(dc) { GetViewportOrgEx(dc, &origin_); }
  ~SavedViewport() { SetViewportOrgEx(dc_, origin_.x, origin_.y, nullptr); }
  SavedViewport(const SavedViewport&) = delete;
  SavedViewport& operator=(const SavedViewport&) = delete;

 private:
  HDC dc_;
  POINT origin_ = {};
};

// Text colour, background mode and font, restored at the end of the scope.
class SavedTextState {
 public:
  explicit SavedTextState(HDC dc)
      : dc_(dc), colour_(GetTextColor(dc)), mode_(GetBkMode(dc)),
        font_(GetCurrentObject(dc, OBJ_FONT)) {}
  ~SavedTextState() {
    SetTextColor(dc_, colour_);
    SetBkMode(dc_, mode_);
    SelectObject(dc_, font_);
  }
  SavedTextState(const SavedTextState&) = delete;
  SavedTextState& operator=(const SavedTextState&) = delete;

 private:
  HDC dc_;
  COLORREF colour_;
  int mode_;
  HGDIOBJ font_;
};

}  // namespace norvale
