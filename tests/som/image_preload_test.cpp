// Skin images decoded ahead on the preload thread: what is handed over is
// what a direct decode gives, once per image, only for the images of the
// active run and only to the thread that started it, and a skin bitmap drawn
// from it draws as one that decoded alone.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "som/canvas.h"
#include "som/image_preload.h"
#include "som/som_bitmap.h"

namespace norvale {
namespace {

using test::Canvas;

// Width, height and every byte of a 32-bit DIB section's pixels.
bool SamePixels(HBITMAP a, HBITMAP b) {
  DIBSECTION da = {}, db = {};
  if (GetObjectW(a, sizeof(da), &da) != sizeof(da) || GetObjectW(b, sizeof(db), &db) != sizeof(db))
    return false;
  if (da.dsBm.bmWidth != db.dsBm.bmWidth || da.dsBm.bmHeight != db.dsBm.bmHeight ||
      da.dsBm.bmBitsPixel != 32 || db.dsBm.bmBitsPixel != 32)
    return false;
  const size_t bytes = static_cast<size_t>(da.dsBm.bmWidthBytes) * da.dsBm.bmHeight;
  return std::memcmp(da.dsBm.bmBits, db.dsBm.bmBits, bytes) == 0;
}

TEST(ImagePreload, HandsOverEachDecodedImageOnceAndOnlyWhileItsRunLasts) {
  const UINT kMissing = 4242;
  CImagePreload preload;
  ASSERT_TRUE(preload.Start({test::kFixtureNinePart, test::kFixtureNotAnImage, kMissing,
                             test::kFixtureAlphaPng}));
  // One run at a time: a second would hand over the first one's images twice.
  CImagePreload second;
  EXPECT_FALSE(second.Start({test::kFixtureNinePart}));

  // Only the thread that started the run takes from it; another one would
  // race it for the same image.
  HBITMAP elsewhere = nullptr;
  std::thread other([&elsewhere] { elsewhere = TakePreloadedImage(test::kFixtureNinePart); });
  other.join();
  EXPECT_EQ(elsewhere, nullptr);
  if (elsewhere) DeleteObject(elsewhere);

  HBITMAP nine = TakePreloadedImage(test::kFixtureNinePart);
  ASSERT_NE(nine, nullptr);
  HBITMAP direct = DecodePngResource(test::kFixtureNinePart);
  ASSERT_NE(direct, nullptr);
  EXPECT_TRUE(SamePixels(nine, direct));
  DeleteObject(direct);
  DeleteObject(nine);

  const struct {
    UINT id;
    const char* why;
  } nothing[] = {
      {test::kFixtureNinePart, "already handed over"},
      {test::kFixtureNotAnImage, "its decode failed"},
      {kMissing, "no such resource"},
      {test::kFixtureAlphaBmp, "not in the run"},
  };
  for (const auto& row : nothing) EXPECT_EQ(TakePreloadedImage(row.id), nullptr) << row.why;

  // Not taken before the end: freed with the run, never handed over after it.
  preload.Finish();
  EXPECT_EQ(TakePreloadedImage(test::kFixtureAlphaPng), nullptr);
  // The run's end lets the next one start.
  EXPECT_TRUE(second.Start({test::kFixtureAlphaPng}));
  HBITMAP alpha = TakePreloadedImage(test::kFixtureAlphaPng);
  EXPECT_NE(alpha, nullptr);
  if (alpha) DeleteObject(alpha);
}

TEST(ImagePreload, SkinBitmapTakesThePreloadedImageAndDrawsTheSame) {
  CSomBitmap alone(test::kFixtureNinePart, 2);
  Canvas expected(60, 20);
  alone.Draw(expected.dc(), 0, 0, 1);

  CImagePreload preload;
  ASSERT_TRUE(preload.Start({test::kFixtureNinePart}));
  CSomBitmap preloaded(test::kFixtureNinePart, 2);
  ASSERT_EQ(preloaded.GetCellWidth(), 30);
  EXPECT_EQ(preloaded.GetCellCount(), 2);
  // The bitmap's first load took it: nothing is left to hand over.
  EXPECT_EQ(TakePreloadedImage(test::kFixtureNinePart), nullptr);
  Canvas drawn(60, 20);
  preloaded.Draw(drawn.dc(), 0, 0, 1);
  int wrong = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 60; ++x) wrong += drawn.At(x, y) != expected.At(x, y);
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace norvale
