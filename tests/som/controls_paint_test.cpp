// Controls painted into memory surfaces: the progress bar at 0, 37 and 100 %,
// the check box in each of its states, and the buttons' state cells.
#include <gtest/gtest.h>

#include "som/canvas.h"
#include "som/progress_bar.h"
#include "som/som_controls.h"
#include "som/som_manager.h"
#include "som/som_skin.h"

namespace norvale {
namespace {

using test::Canvas;
using test::PaperHost;

// The fill and track images are first drawn on their own as references. The ASSERT_NE checks that
// the two differ at a sample pixel, so the comparison below can tell one from the other.
TEST(SomProgressBar, FillCoversTheTrackUpToThePercentage) {
  CSomBitmap fill_image(kSkinProgressFill, 1), track_image(kSkinProgressTrack, 1);
  Canvas fill(552, 6), track(552, 6);
  fill_image.Draw(fill.dc(), 0, 0, 0);
  track_image.Draw(track.dc(), 0, 0, 0);
  ASSERT_NE(fill.At(10, 3), track.At(10, 3));

  PaperHost host;
  C2LayerProgressBar bar;
  bar.Create(&host, nullptr, kSkinProgressTrack, kSkinProgressFill);
  // The bar sits at (0, 10), so bar row y is canvas row 10 + y.
  bar.SetPosition(0, 10);
  Canvas hidden(560, 20);
  host.PaintAll(hidden);
  // (100, 13) lies inside the bar, but nothing is drawn before the first SetPos, so it stays
  // white.
  EXPECT_EQ(hidden.Rgb(100, 13), 0xFFFFFFu) << "hidden until the first SetPos";

  for (unsigned percent : {0u, 37u, 100u}) {
    bar.SetPos(percent);
    Canvas canvas(560, 20);
    host.PaintAll(canvas);
    // Integer division gives the edge: 37 % is 37 * 552 / 100 = 20424 / 100 = 204. Fill columns
    // 348 to 551 then land on x 0 to 203, and the track shows from x 204.
    const int edge = static_cast<int>(percent * 552 / 100);
    int wrong = 0;
    for (int x = 0; x < 552; ++x) {
      for (int y = 0; y < 6; ++y) {
        // Left of the edge the fill's right end shows; the track elsewhere.
        const uint32_t expected = x < edge ? fill.At(x + 552 - edge, y) : track.At(x, y);
        if (canvas.At(x, 10 + y) != expected) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0) << percent << "%";
    // x 553 lies past the bar's 552 columns, and y 9 lies above its first row at y 10.
    EXPECT_EQ(canvas.Rgb(553, 12), 0xFFFFFFu) << "nothing right of the bar";
    EXPECT_EQ(canvas.Rgb(10, 9), 0xFFFFFFu) << "nothing above the bar";
  }
  // Once hidden, the bar paints nothing, even though its position is still 100 %.
  bar.SetVisible(false);
  Canvas after(560, 20);
  host.PaintAll(after);
  EXPECT_EQ(after.Rgb(300, 12), 0xFFFFFFu);
}

// The box region of a painted check box must equal the expected cell of the strip.
int WrongBoxPixels(const Canvas& canvas, int cell) {
  // Only the top-left 20 x 17 box area of the painted control is compared; the text beside it lies
  // outside this area.
  Canvas expected(20, 17);
  Skin().check_box.Draw(expected.dc(), 0, 0, cell);
  int wrong = 0;
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 20; ++x)
      if (canvas.At(x, y) != expected.At(x, y)) ++wrong;
  return wrong;
}

TEST(SomCheckBox, EachStateDrawsItsCell) {
  enum Mark { kUnchecked, kChecked, kIndeterminate };
  enum Pointer { kAway, kOver, kPressed, kDisabled };
  const struct {
    Mark mark;
    Pointer pointer;
    int cell;
  } rows[] = {
      {kUnchecked, kAway, 0},     {kUnchecked, kOver, 1},     {kUnchecked, kPressed, 2},
      {kUnchecked, kDisabled, 3}, {kChecked, kAway, 4},       {kChecked, kOver, 5},
      {kChecked, kPressed, 6},    {kChecked, kDisabled, 7},   {kIndeterminate, kAway, 8},
      {kIndeterminate, kOver, 9}, {kIndeterminate, kPressed, 10},
      {kIndeterminate, kDisabled, 11},
  };
  for (const auto& row : rows) {
    PaperHost host;
    CLFCheckBox box;
    box.SetText(L"I accept");
    // Setting the check before Create shows the order dependence: the EXPECT_FALSE below proves
    // the earlier SetCheck did not survive creation.
    box.SetCheck(true);  // lost: creation clears the check
    box.Create(&host, 0, 0, 0, 0, 10, 10, 7, kSomVisible | kSomAutoSize);
    EXPECT_FALSE(box.GetCheck());
    // The box alone is 20 pixels wide, so a width above 25 shows that auto-size made room for the
    // text.
    ASSERT_GT(box.Width(), 20 + 5) << "text widens the box";
    if (row.mark == kChecked) box.SetCheck(true);
    if (row.mark == kIndeterminate) box.SetIndeterminate(true);
    // The pointer enters before the press, because the button table below shows that a press with
    // the pointer outside keeps the normal cell.
    if (row.pointer == kOver || row.pointer == kPressed) box.OnMouseEnter({5, 5});
    if (row.pointer == kPressed) box.OnLButtonDown({5, 5});
    if (row.pointer == kDisabled) box.Enable(false);
    // Cells run mark * 4 + pointer. For example, checked and pressed is 1 * 4 + 2 = 6, and
    // indeterminate and disabled is 2 * 4 + 3 = 11.
    EXPECT_EQ(box.ImageCell(), row.cell);
    Canvas canvas(box.Width(), box.Height());
    canvas.PaintElement(box);
    EXPECT_EQ(WrongBoxPixels(canvas, row.cell), 0) << "cell " << row.cell;
    // Every non-white pixel from x 25 to the right edge counts as ink from the label.
    int ink = 0;
    for (int y = 0; y < box.Height(); ++y)
      for (int x = 25; x < box.Width(); ++x)
        if (canvas.Rgb(x, y) != 0xFFFFFF) ++ink;
    EXPECT_GT(ink, 10) << "the text is drawn beside the box";
  }
}

TEST(SomButtons, FaceCellFollowsPointerAndEnabledState) {
  const struct {
    bool hover, pressed, enabled;
    int cell;
  } rows[] = {
      {false, false, true, 0}, {true, false, true, 1},  {true, true, true, 2},
      {false, true, true, 0},  // pressed with the pointer outside shows the normal face
      {true, true, false, 3},
  };
  for (const auto& row : rows) {
    PaperHost host;
    CSomButton4 button;
    button.set_background(&Skin().install_button);
    button.Create(&host, 0, 0, 0, 0, 10, 10, 9, kSomVisible | kSomAutoSize);
    button.SetText(L"Install");
    // Auto-size with the install background gives a 206 x 36 face even for a short caption.
    ASSERT_EQ(button.Width(), 206) << "at least one background cell wide";
    ASSERT_EQ(button.Height(), 36);
    if (row.hover) button.OnMouseEnter({1, 1});
    if (row.pressed) button.OnLButtonDown({1, 1});
    if (!row.enabled) button.Enable(false);
    EXPECT_EQ(button.StateCell(), row.cell);
    Canvas canvas(206, 36), face(206, 36);
    canvas.PaintElement(button);
    Skin().install_button.Draw(face.dc(), 0, 0, row.cell);
    // One sample near the left end and one near the right end check that the whole face shows the
    // cell that StateCell reports.
    EXPECT_EQ(canvas.At(10, 18), face.At(10, 18)) << "cell " << row.cell;
    EXPECT_EQ(canvas.At(200, 4), face.At(200, 4)) << "cell " << row.cell;
  }
}

// With no background set, nothing is drawn, not even the caption: every pixel of the 120 x 30
// element stays white.
TEST(SomButtons, TextButtonWithoutBackgroundDrawsNoText) {
  PaperHost host;
  CSomButton4 button;
  button.Create(&host, 0, 0, 0, 0, 120, 30, 9, kSomVisible);
  button.SetText(L"Install now");
  Canvas canvas(120, 30);
  canvas.PaintElement(button);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 120; ++x) ASSERT_EQ(canvas.Rgb(x, y), 0xFFFFFFu) << x << "," << y;
}

}  // namespace
}  // namespace norvale
