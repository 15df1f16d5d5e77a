// Text element: layout on one line with a shared bottom edge, drawing, links.
#include "som/som_text.h"

#include <shellapi.h>

#include <cstdarg>

#include "som/access_keys.h"
#include "som/format_text.h"
#include "som/high_contrast.h"
#include "som/som_fonts.h"
#include "som/som_gdi.h"
#include "som/som_skin.h"
#include "som/text_wrap.h"

namespace norvale {

// Builds the runs from `markup`, with null taken as empty. The same text again returns at once, so
// no redraw and no name-change event go out.
void CSomTextWnd::SetText(const wchar_t* markup) {
  const std::wstring text = markup ? markup : L"";
  if (text == source_) return;
  // Pressed is cleared before capture goes, so that losing the capture here
  // does not count as a click on a link.
  const bool was_pressed = pressed_ != -1;
  pressed_ = -1;
  // Hover and press indices point into the old runs, which are about to be replaced.
  hover_ = -1;
  if (was_pressed && manager_) manager_->ReleaseCapture(this);
  source_ = text;
  runs_.clear();
  // Each parsed run starts with an empty rectangle and no pieces; Layout fills both.
  for (MarkupRun& parsed : ParseMarkup(source_)) runs_.push_back({std::move(parsed), RECT{}, {}});
  Layout();
  Redraw();
  NotifyAccess(EVENT_OBJECT_NAMECHANGE);
}

void CSomTextWnd::SetTextFormat(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  const std::wstring text = FormatTextV(format, args);
  va_end(args);
  SetText(text.c_str());
}

void CSomTextWnd::SetDefaultColor(COLORREF colour) {
  if (colour == default_colour_) return;
  default_colour_ = colour;
  Redraw();
}

// A markup font number of 0 means the element's own default font.
HFONT CSomTextWnd::RunFont(const Run& run) const {
  return SkinFont(run.markup.font ? run.markup.font : default_font_);
}

// Wraps all runs together at wrap_width_, measuring each run's words in that run's own font. A run
// split over two lines gets a rectangle that is the union of its pieces, so it covers both lines'
// parts. Each piece keeps its offset and length within the run's text.
void CSomTextWnd::Layout() {
  std::vector<std::wstring> texts;
  for (const Run& run : runs_) texts.push_back(run.markup.text);
  const WrappedText wrapped =
      WrapRuns(texts, wrap_width_, [this](size_t run, const std::wstring& text) {
        return MeasureText(RunFont(runs_[run]), text);
      });
  for (Run& run : runs_) {
    run.pieces.clear();
    run.rect = RECT{};
  }
  for (const WrapPiece& piece : wrapped.pieces) {
    Run& run = runs_[piece.run];
    if (run.pieces.empty()) {
      run.rect = piece.rect;
    } else {
      UnionRect(&run.rect, &run.rect, &piece.rect);
    }
    run.pieces.push_back({piece.begin, piece.length, piece.rect});
  }
  lines_ = wrapped.lines;
  first_line_height_ = wrapped.first_line_height;
  if (flags_ & kSomAutoSize) {
    int width = wrapped.size.cx;
    // The auto size takes the wrapped width, cut to width_limit_ unless that is -1.
    if (width_limit_ != -1 && width_limit_ < width) width = width_limit_;
    ResizeTo(width, wrapped.size.cy);
  }
}

void CSomTextWnd::SetWrapWidth(int width) {
  // Negative widths count as 0.
  width = width > 0 ? width : 0;
  if (width == wrap_width_) return;
  wrap_width_ = width;
  Layout();
  Redraw();
}

void CSomTextWnd::OnCreate() {
  flags_ |= kSomTransparent;
  hover_ = -1;
  pressed_ = -1;
  Layout();
}

// A `part` of 0 draws every run; a `part` of n draws only run n-1, as RedrawRun asks. A
// `clip_right` of -1 falls back to width_limit_.
void CSomTextWnd::Paint(HDC hdc, int clip_right, int part) {
  SavedTextState saved(hdc);
  SetBkMode(hdc, TRANSPARENT);
  RECT clip_box;
  if (GetClipBox(hdc, &clip_box) == ERROR) clip_box = {0, 0, Width(), Height()};
  const int right_clip = clip_right == -1 ? width_limit_ : clip_right;
  UINT format = DT_NOPREFIX | alignment_;
  if (!multi_line_) format |= DT_SINGLELINE;
  if (width_limit_ > 0) format |= DT_END_ELLIPSIS;
  const size_t mark = KeyMarkShown() ? key_mark() : AccessKeyChoice::kNoMark;
  // The access-key mark counts characters in the whole text. Example: with runs "Read " and
  // "licence" and a mark of 6, the second run starts at 5 and its first piece begins at 0, so the
  // piece underlines its character 1. run_start grows before the part check, so skipped runs still
  // count.
  size_t run_start = 0;  // where the run's words begin in the whole text's
  for (size_t i = 0; i < runs_.size(); ++i) {
    const Run& run = runs_[i];
    const size_t start = run_start;
    run_start += run.markup.text.size();
    if (part != 0 && static_cast<int>(i) != part - 1) continue;
    const bool hovered = static_cast<int>(i) == hover_;
    // The order of the colour choice is disabled, then hovered, then link, then plain text. A
    // markup colour of -1 means the run has none.
    COLORREF colour;
    if (!IsEnabled()) {
      colour = kSomTextDisabledColour;
    } else if (hovered) {
      colour = kSomLinkHoverColour;
    } else if (!run.markup.link.empty()) {
      colour = run.markup.colour == -1 ? kSomLinkColour : static_cast<COLORREF>(run.markup.colour);
    } else {
      colour = run.markup.colour == -1 ? default_colour_ : static_cast<COLORREF>(run.markup.colour);
    }
    // High contrast drops the markup's own colours for the user's.
    const SomInk ink = DecideInk(run.markup.link.empty() ? SomPiece::kText : SomPiece::kLink,
                                 IsEnabled() ? kInkNormal : kInkDisabled, CurrentLook());
    if (!ink.skin) colour = ink.text;
    HFONT font = RunFont(run);
    // An underlined copy of the font exists only while a hovered, underlined link is drawn. It is
    // deleted once the plain font is selected back.
    HFONT underlined = nullptr;
    if (hovered && run.markup.underline && font) {
      LOGFONTW description = {};
      GetObjectW(font, sizeof(description), &description);
      description.lfUnderline = TRUE;
      underlined = CreateFontIndirectW(&description);
    }
    SetTextColor(hdc, colour);
    SelectObject(hdc, underlined ? underlined : font);
    for (const Piece& piece : run.pieces) {
      RECT box = piece.rect;
      RECT overlap;
      // Only a full paint skips pieces outside the clip box; a single-run redraw draws all of that
      // run's pieces.
      if (part == 0 && !IntersectRect(&overlap, &box, &clip_box)) continue;
      if (right_clip != -1) {
        if (box.left > right_clip) continue;
        if (box.right > right_clip) box.right = right_clip;
      }
      const size_t piece_start = start + piece.begin;
      const bool marked_here = mark >= piece_start && mark < piece_start + piece.length;
      DrawKeyedText(hdc, run.markup.text.substr(piece.begin, piece.length), &box, format,
                    marked_here ? mark - piece_start : AccessKeyChoice::kNoMark);
    }
    if (underlined) {
      SelectObject(hdc, font);
      DeleteObject(underlined);
    }
  }
}

// Returns the first run that has a piece under the point, or -1 if none does.
int CSomTextWnd::RunAt(POINT point) const {
  for (size_t i = 0; i < runs_.size(); ++i) {
    for (const Piece& piece : runs_[i].pieces) {
      if (PtInRect(&piece.rect, point)) return static_cast<int>(i);
    }
  }
  return -1;
}

void CSomTextWnd::RedrawRun(int index) {
  // Only the run's own rectangle: the background is redrawn under it alone.
  if (index >= 0 && index < static_cast<int>(runs_.size())) Redraw(&runs_[index].rect, index + 1);
}

bool CSomTextWnd::OnMouseMove(POINT point) {
  const int index = RunAt(point);
  if (IsLink(index)) {
    if (index != hover_) {
      const int old = hover_;
      hover_ = index;
      RedrawRun(old);
      RedrawRun(index);
    }
  } else if (hover_ != -1) {
    const int old = hover_;
    hover_ = -1;
    RedrawRun(old);
  }
  return false;
}

void CSomTextWnd::OnMouseLeave() {
  const int old = hover_;
  hover_ = -1;
  RedrawRun(old);
}

bool CSomTextWnd::OnSetCursor(POINT point) { return IsLink(RunAt(point)); }

// Only a link can be pressed. The element keeps the mouse captured and reports the press handled
// while a link stays pressed.
bool CSomTextWnd::OnLButtonDown(POINT point) {
  const int index = RunAt(point);
  if (IsLink(index)) {
    if (index != pressed_) {
      const int old = pressed_;
      pressed_ = index;
      RedrawRun(old);
      RedrawRun(index);
      if (manager_) manager_->SetCapture(this);
    }
  } else if (pressed_ != -1) {
    const int old = pressed_;
    pressed_ = -1;
    RedrawRun(old);
  }
  return pressed_ != -1;
}

// Button-up only gives the capture back. The click itself happens in OnCaptureLost, which follows
// the release.
bool CSomTextWnd::OnLButtonUp(POINT) {
  if (pressed_ == -1) return false;
  if (manager_) manager_->ReleaseCapture(this);
  return true;
}

void CSomTextWnd::OnCaptureLost() {
  if (pressed_ == -1) return;
  const int old = pressed_;
  pressed_ = -1;
  RedrawRun(old);
  // Opens the link still under the pointer, if any. Leaving the link before release cancels the
  // click.
  if (hover_ != -1) Activate(runs_[hover_].markup.link);
}

// Maps a focus stop to its run by counting links only. Example: runs text, link, text, link; stop
// 1 gives run 3.
int CSomTextWnd::LinkRun(int stop) const {
  int seen = 0;
  for (size_t i = 0; i < runs_.size(); ++i) {
    if (!IsLink(static_cast<int>(i))) continue;
    if (seen++ == stop) return static_cast<int>(i);
  }
  return -1;
}

// Each link is one stop. Plain text has none, so a text without links has 0 stops.
int CSomTextWnd::FocusStops() const {
  int links = 0;
  for (size_t i = 0; i < runs_.size(); ++i) links += IsLink(static_cast<int>(i)) ? 1 : 0;
  return links;
}

RECT CSomTextWnd::FocusRect(int stop) const {
  const int run = LinkRun(stop);
  // A stop with no link run gets the whole element.
  return run == -1 ? RECT{0, 0, Width(), Height()} : runs_[run].rect;
}

void CSomTextWnd::OnKeyActivate(int stop) {
  const int run = LinkRun(stop);
  if (run != -1 && IsVisible() && IsEnabled()) Activate(runs_[run].markup.link);
}

// Item 0 is the whole text. Item k above 0 is link k-1, with stop k-1 and that link's rectangle.
// With words_elsewhere_, item 0 gets SomRole::kNone, which the manager leaves out of the reader's
// children.
SomAccessItem CSomTextWnd::AccessItem(int index) const {
  if (index > 0) {
    const int run = LinkRun(index - 1);
    SomAccessItem link;
    link.role = SomRole::kLink;
    link.stop = index - 1;
    link.rect = FocusRect(index - 1);
    if (run != -1) link.name = runs_[run].markup.text;
    return link;
  }
  std::wstring words;
  for (const Run& run : runs_) words += run.markup.text;
  return BaseAccessItem(words_elsewhere_ ? SomRole::kNone : SomRole::kStaticText, words);
}

void CSomTextWnd::Activate(const std::wstring& target) {
  long id = 0;
  // A target that parses as a button id becomes a command to the manager. Any other target goes to
  // the shell to open.
  if (ParseButtonTarget(target, &id)) {
    if (manager_) manager_->SendCommand(this, 0, static_cast<UINT>(id));
    return;
  }
  ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOW);
}

}  // namespace norvale
