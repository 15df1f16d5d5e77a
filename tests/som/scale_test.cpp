// The toolkit at other resolutions: the 96-DPI geometry in device pixels, the
// choice and ids of the skin sets, every set image at its scaled size, a
// nine-part image drawn from its own set with exact corners and crisp frame
// lines, fonts made at the scaled height and tray icons for every scale.
#include <gtest/gtest.h>

#include <set>

#include "som/canvas.h"
#include "som/som_bitmap.h"
#include "som/som_fonts.h"
#include "som/som_scale.h"
#include "som/som_skin.h"
#include "support/test_paths.h"

namespace norvale {
namespace {

using test::Canvas;

// Draws at `dpi` for the length of a test; the other tests expect 96.
class AtDpi : public ::testing::Test {
 protected:
  void TearDown() override { SetSkinDpi(kBaseDpi); }
};

const UINT kSkinIds[] = {507,   508,   10003, 10005, 10015, 10016, 10018, 10019,
                         10020, 10021, 10022, 10023, 10025, 10026, 10027, 10031,
                         10032, 10101, 10102, 10103, 10104, 10105, 10106};

TEST(SomScale, LengthsRoundToTheNearestPixel) {
  const struct { int value, dpi, expected; } rows[] = {
      {552, 96, 552},  {434, 96, 434},              // 100 %: unchanged
      {552, 144, 828}, {434, 144, 651},             // the main window at 150 %
      {552, 120, 690}, {434, 120, 543},             // 542.5: halves round up
      {552, 192, 1104}, {5, 144, 8},                // 7.5 up, as the skin sets draw it
      {1, 120, 1},     {1, 144, 2}, {2, 120, 3},    // thin lines stay whole pixels
      {-20, 144, -30},                              // negative offsets mirror
      {17, 0, 17},     {17, -5, 17},                // no DPI known: as given
  };
  for (const auto& row : rows)
    EXPECT_EQ(ScaleToDpi(row.value, row.dpi), row.expected) << row.value << " at " << row.dpi;
}

TEST(SomScale, NearestSetForEachResolution) {
  const struct { int dpi, set; } rows[] = {
      {72, 96},   {96, 96},   {107, 96},   // 111 %: closer to 100
      {108, 120},                           // equally close: the larger set
      {120, 120}, {132, 144},  {144, 144},
      {168, 192},                           // 175 %: drawn from 200 and shrunk
      {192, 192}, {288, 192},               // beyond the sets: the largest
  };
  for (const auto& row : rows) EXPECT_EQ(NearestSkinSetDpi(row.dpi), row.set) << row.dpi;
}

TEST(SomScale, SetIdsKeepThe96SetAndCollideWithNothing) {
  std::set<UINT> seen;
  for (UINT id : kSkinIds) {
    EXPECT_EQ(SkinSetResourceId(id, 96), id);
    seen.insert(id);
  }
  // Ids of the program's other resources and of the test fixtures.
  for (UINT other : {128u, 500u, 501u, 502u, 503u, 504u, 505u, 509u, 510u, 20001u, 20002u,
                     20003u, 20004u})
    seen.insert(other);
  for (int dpi : {120, 144, 192}) {
    for (UINT id : kSkinIds) {
      const UINT set_id = SkinSetResourceId(id, dpi);
      EXPECT_LE(set_id, 0xFFFEu) << id << " at " << dpi;
      EXPECT_TRUE(seen.insert(set_id).second) << id << " at " << dpi << " gives " << set_id;
    }
  }
  const struct { UINT id; int dpi; UINT expected; } rows[] = {
      {10022, 120, 40022}, {10022, 144, 50022}, {10022, 192, 60022},
      {507, 144, 50507},   {10106, 192, 60106},
      {128, 144, 128},      // not a skin image: no sets
  };
  for (const auto& row : rows) EXPECT_EQ(SkinSetResourceId(row.id, row.dpi), row.expected);
}

// The cells of each strip (1 for a single image).
uint16_t CellsOf(UINT id) {
  switch (id) {
    case kSkinCheckBox:
      return 12;
    case kSkinDialogButton:
    case kSkinCloseButton:
    case kSkinInstallButton:
    case kSkinPanelClosedArrow:
    case kSkinLanguageButton:
    case kSkinPathBox:
    case kSkinPanelOpenArrow:
      return 4;
    case kSkinMessageIcon:
      return 3;  // information, warning, error
    default:
      return 1;
  }
}

// Every cell of every set is drawn at its 96-DPI size scaled, so that the
// windows' layouts (built from image sizes) come out the same at every scale.
TEST_F(AtDpi, EverySetImageHasTheScaledSize) {
  for (int dpi : {120, 144, 192}) {
    for (UINT id : kSkinIds) {
      SCOPED_TRACE(testing::Message() << id << " at " << dpi);
      SetSkinDpi(kBaseDpi);
      CSomBitmap base(id, CellsOf(id));
      ASSERT_GT(base.GetCellWidth(), 0);
      const int width = base.GetCellWidth(), height = base.GetCellHeight();
      CSomBitmap own_set(SkinSetResourceId(id, dpi), CellsOf(id));
      EXPECT_EQ(own_set.GetCellWidth(), ScaleToDpi(width, dpi));
      EXPECT_EQ(own_set.GetCellHeight(), ScaleToDpi(height, dpi));
      // Through the skin id at that DPI: the set image one to one.
      SetSkinDpi(dpi);
      CSomBitmap chosen(id, CellsOf(id));
      EXPECT_EQ(chosen.GetCellWidth(), ScaleToDpi(width, dpi));
      EXPECT_EQ(chosen.GetCellHeight(), ScaleToDpi(height, dpi));
    }
  }
}

// The share of a cell's area each image covers, at 96 DPI and in every set:
// a shape drawn at the 100 % size inside a larger set image (or cut off by
// it) covers a different share.
double Coverage(CSomBitmap& image, int cell) {
  Canvas canvas(image.GetCellWidth(), image.GetCellHeight(), 0);
  image.Draw(canvas.dc(), 0, 0, cell);
  double alpha = 0;
  for (int y = 0; y < canvas.height(); ++y)
    for (int x = 0; x < canvas.width(); ++x) alpha += canvas.At(x, y) >> 24;
  return alpha / (255.0 * canvas.width() * canvas.height());
}

TEST_F(AtDpi, EverySetImageCoversTheSameShare) {
  for (UINT id : kSkinIds) {
    SetSkinDpi(kBaseDpi);
    CSomBitmap base(id, CellsOf(id));
    const int last = base.GetCellCount() - 1;
    const double first96 = Coverage(base, 0), last96 = Coverage(base, last);
    // 168: no set of its own, the 200 % set shrunk.
    for (int dpi : {120, 144, 168, 192}) {
      SCOPED_TRACE(testing::Message() << id << " at " << dpi);
      SetSkinDpi(dpi);
      CSomBitmap set(id, CellsOf(id));
      EXPECT_NEAR(Coverage(set, 0), first96, 0.05);
      EXPECT_NEAR(Coverage(set, last), last96, 0.05);
    }
  }
}

// Strips keep whole cells at every scale: the cell of a scaled strip is the
// scaled cell, not the scaled strip divided.
TEST_F(AtDpi, StripCellsScaleOneByOne) {
  SetSkinDpi(144);
  CSomBitmap install(kSkinInstallButton, 4);
  EXPECT_EQ(install.GetCellWidth(), 309);  // 206 at 150 %
  EXPECT_EQ(install.GetCellHeight(), 54);
  CSomBitmap dialog(kSkinDialogButton, 4);
  EXPECT_EQ(dialog.GetCellWidth(), 68);    // 45 at 150 %: 67.5 rounds up
}

// The main background at 150 % from its own set: the corners and the rows
// below the stretched band are the set's pixels one to one, and the frame
// line is two whole pixels of the frame colour beside the band's own colour
// (a 100 % image stretched to 150 % would blend them into a third colour).
TEST_F(AtDpi, NinePartCornersAreExactAt150Percent) {
  SetSkinDpi(144);
  CSomBitmap9Part background(kSkinMainBackground, 4, 5, 290, 360);
  const int cw = background.GetCellWidth(), ch = background.GetCellHeight();
  ASSERT_EQ(cw, 8);
  ASSERT_EQ(ch, 651);
  Canvas source(cw, ch, 0);
  background.Draw(source.dc(), 0, 0, 0);
  Canvas window(828, 651, 0);
  background.DrawStretched(window.dc(), 0, 0, 828, 651, 0);
  const int left = ScaleToDpi(4, 144);  // 6: the left column part
  const int top = ScaleToDpi(290, 144);
  for (int y = 0; y < ch; ++y) {
    for (int x = 0; x < left; ++x)
      ASSERT_EQ(window.At(x, y), source.At(x, y)) << x << "," << y;
  }
  // Below the stretched band the rows are the set's own, at the window's bottom.
  for (int y = ScaleToDpi(360, 144); y < ch; ++y)
    ASSERT_EQ(window.At(400, y), source.At(left, y)) << y;
  constexpr uint32_t kFrame = 0xC4CCD4;
  for (int y : {100, 300, 500}) {
    EXPECT_EQ(window.Rgb(0, y), kFrame) << y;
    EXPECT_EQ(window.Rgb(1, y), kFrame) << y;
    EXPECT_NE(window.Rgb(2, y), kFrame) << y;
    EXPECT_EQ(window.Rgb(2, y), window.Rgb(400, y)) << "the band beside the frame, " << y;
  }
  EXPECT_GT(top, 0);
}

// The shadow's clear middle is exactly the followed window at every set: its
// split rows and columns are where the set drew the window's edge.
TEST_F(AtDpi, ShadowSetsLeaveTheWindowClear) {
  for (int dpi : {120, 144, 192}) {
    SetSkinDpi(dpi);
    CSomBitmap9Part shadow(kSkinShadow, 30, 180, 30, 113);
    const int reach = ScaleToDpi(20, dpi);
    const int w = ScaleToDpi(552, dpi) + 2 * reach, h = ScaleToDpi(434, dpi) + 2 * reach;
    Canvas canvas(w, h, 0);
    shadow.DrawStretched(canvas.dc(), 0, 0, w, h, 0);
    SCOPED_TRACE(dpi);
    for (POINT p : {POINT{reach, reach}, POINT{w - reach - 1, h - reach - 1},
                    POINT{w / 2, h / 2}})
      EXPECT_EQ(canvas.At(p.x, p.y) >> 24, 0u) << p.x << "," << p.y;
    EXPECT_GT(canvas.At(reach - 1, h / 2) >> 24, 0u);
    EXPECT_GT(canvas.At(w / 2, h - reach) >> 24, 0u);
  }
}

// The install button's three parts at 150 %: the ends are the set's cells
// one to one and the face fills the whole scaled height.
TEST_F(AtDpi, ThreePartEndsAreExactAt150Percent) {
  SetSkinDpi(144);
  CSomBitmapHorizen3Part button(kSkinInstallButton, 20, 186, 4);
  const int cw = button.GetCellWidth(), ch = button.GetCellHeight();
  ASSERT_EQ(ch, 54);
  Canvas cell(cw, ch, 0);
  button.Draw(cell.dc(), 0, 0, 0);
  Canvas wide(500, ch, 0);
  button.DrawHorizontal(wide.dc(), 0, 0, 500, 0);
  const int left = ScaleToDpi(20, 144), right = cw - ScaleToDpi(186, 144);
  for (int y = 0; y < ch; ++y) {
    for (int x = 0; x < left; ++x) ASSERT_EQ(wide.At(x, y), cell.At(x, y)) << x << "," << y;
    for (int x = 0; x < right; ++x)
      ASSERT_EQ(wide.At(500 - right + x, y), cell.At(cw - right + x, y)) << x << "," << y;
  }
  for (int y : {2, ch / 2, ch - 3}) EXPECT_EQ(wide.Rgb(250, y), 0x1565C0u) << y;
}

// The parted images that frame the window, drawn at every scale over a
// window-sized area: the background is opaque in every pixel (its footer
// rows too) and the install button's ends and face are all there. A part
// whose source leaves its cell by a pixel is not drawn at all.
TEST_F(AtDpi, PartedImagesDrawWholeAtEveryScale) {
  for (int dpi : {96, 120, 144, 168, 192}) {
    SCOPED_TRACE(dpi);
    SetSkinDpi(dpi);
    const int w = ScaleToDpi(552, dpi), h = ScaleToDpi(434, dpi);
    CSomBitmap9Part background(kSkinMainBackground, 4, 5, 290, 360);
    Canvas window(w, h, 0);
    background.DrawStretched(window.dc(), 0, 0, w, h, 0);
    int clear = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if ((window.At(x, y) >> 24) != 255) ++clear;
    EXPECT_EQ(clear, 0) << "background pixels not drawn";

    CSomBitmapHorizen3Part button(kSkinInstallButton, 20, 186, 4);
    const int ch = button.GetCellHeight(), wide = ScaleToDpi(300, dpi);
    Canvas strip(wide, ch, 0);
    button.DrawHorizontal(strip.dc(), 0, 0, wide, 0);
    for (int x : {ScaleToDpi(10, dpi), wide / 2, wide - ScaleToDpi(10, dpi)})
      EXPECT_EQ(strip.Rgb(x, ch / 2), 0x1565C0u) << "the button's face at " << x;
  }
}

// 175 %: no set of its own; the 200 % set shrunk to the window's size.
TEST_F(AtDpi, BetweenSetsTheNearestIsScaled) {
  SetSkinDpi(168);
  CSomBitmap install(kSkinInstallButton, 4);
  EXPECT_EQ(install.GetCellWidth(), ScaleToDpi(206, 168));
  EXPECT_EQ(install.GetCellHeight(), ScaleToDpi(36, 168));
  Canvas canvas(install.GetCellWidth(), install.GetCellHeight(), 0);
  install.Draw(canvas.dc(), 0, 0, 0);
  EXPECT_EQ(canvas.Rgb(install.GetCellWidth() / 2, install.GetCellHeight() / 2), 0x1565C0u);
}

TEST(SomScaleFonts, FontsAreMadeAtTheScaledHeight) {
  CSomFontTable fonts(L"Tahoma", 144);
  for (int n = 1; n <= CSomFontTable::kCount; ++n) {
    LOGFONTW font = {};
    ASSERT_NE(GetObjectW(fonts.Get(n), sizeof(font), &font), 0) << n;
    EXPECT_EQ(font.lfHeight, -ScaleToDpi(CSomFontTable::EntryHeight(n), 144)) << n;
  }
  // Measured text grows with the font, not by stretching afterwards.
  const SIZE at144 = MeasureText(fonts.Get(5), L"Install");
  fonts.SetDpi(96);
  const SIZE at96 = MeasureText(fonts.Get(5), L"Install");
  EXPECT_GT(at144.cx, at96.cx * 13 / 10);
  EXPECT_GT(at144.cy, at96.cy * 13 / 10);
}

// The tray icons carry an image at the small icon's size of each scale
// (16, 20, 24 and 32 pixels), so the tray never shows one stretched.
TEST(SomScale, TrayIconsHaveAnImageForEveryScale) {
  HMODULE module = GetModuleHandleW(nullptr);
  for (UINT group : {509u, 510u}) {
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(group), RT_GROUP_ICON);
    ASSERT_NE(found, nullptr) << group;
    auto* directory = static_cast<BYTE*>(LockResource(LoadResource(module, found)));
    for (int size : {16, 20, 24, 32}) {
      const int id = LookupIconIdFromDirectoryEx(directory, TRUE, size, size, LR_DEFAULTCOLOR);
      HRSRC image = FindResourceW(module, MAKEINTRESOURCEW(id), RT_ICON);
      ASSERT_NE(image, nullptr) << group << " at " << size;
      const auto* header =
          static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(module, image)));
      EXPECT_EQ(header->biWidth, size) << group;
      EXPECT_EQ(header->biHeight, 2 * size) << group << ": colour and mask";
    }
  }
}

// Installer.exe carries every set image byte for byte as drawn.
TEST(SomScale, InstallerCarriesEverySet) {
  HMODULE installer = LoadLibraryExW(test::BinFile(L"Installer.exe").c_str(), nullptr,
                                     LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(installer, nullptr);
  auto bytes = [](HMODULE module, UINT id) {
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), L"PNG");
    if (!found) return std::string();
    const char* data = static_cast<const char*>(LockResource(LoadResource(module, found)));
    return std::string(data, SizeofResource(module, found));
  };
  for (int dpi : {120, 144, 192}) {
    for (UINT id : kSkinIds) {
      const UINT set_id = SkinSetResourceId(id, dpi);
      const std::string own = bytes(GetModuleHandleW(nullptr), set_id);
      ASSERT_GT(own.size(), 8u) << set_id;
      EXPECT_EQ(bytes(installer, set_id), own) << set_id;
    }
  }
  FreeLibrary(installer);
}

}  // namespace
}  // namespace norvale
