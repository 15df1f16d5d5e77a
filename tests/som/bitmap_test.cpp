// Skin bitmaps painted into memory surfaces: cells of a strip, nine-part and
// three-part stretching (corners exact, only the middle stretched), premultiplied
// alpha from PNG and from 32-bit BMP, the skin's images (sizes, panels, logos) and
// the font table.
#include <gtest/gtest.h>

#include "som/canvas.h"
#include "support/test_paths.h"
#include "som/som_bitmap.h"
#include "som/som_fonts.h"
#include "som/som_skin.h"

namespace norvale {
namespace {

using test::Canvas;

constexpr int kCw = 30, kCh = 20, kX1 = 8, kX2 = 20, kY1 = 5, kY2 = 14;

// Premultiplies a straight 8-bit colour channel as the loader does.
uint32_t Pre(uint32_t channel, uint32_t alpha) { return channel * alpha / 255; }

TEST(SomBitmap, LoadsCellGeometryAndDrawsTheCellAsked) {
  CSomBitmap strip(test::kFixtureNinePart, 2);
  ASSERT_EQ(strip.GetCellWidth(), kCw);
  EXPECT_EQ(strip.GetCellHeight(), kCh);
  EXPECT_TRUE(strip.HasAlpha());
  for (int cell = 0; cell < 2; ++cell) {
    Canvas canvas(kCw, kCh);
    strip.Draw(canvas.dc(), 0, 0, cell);
    // Corner pixel (3, 2): red x*8, green y*12, blue 100 + cell*100.
    EXPECT_EQ(canvas.At(3, 2), 0xFF000000u | (24u << 16) | (24u << 8) | (100u + cell * 100u))
        << "cell " << cell;
  }
}

TEST(SomBitmap, MissingImageIsEmptyAndDrawsNothing) {
  CSomBitmap missing(4242, 4);
  CSomBitmap garbage(test::kFixtureNotAnImage, 1);
  for (CSomBitmap* image : {&missing, &garbage}) {
    EXPECT_EQ(image->GetCellWidth(), 0);
    EXPECT_EQ(image->GetCellHeight(), 0);
    EXPECT_EQ(image->GetCellCount(), 0);
    Canvas canvas(8, 8, 0xFF123456);
    image->Draw(canvas.dc(), 0, 0, 0);
    image->DrawStretched(canvas.dc(), 0, 0, 8, 8, 0);
    EXPECT_EQ(canvas.At(4, 4), 0xFF123456u);
  }
}

// Each destination pixel of a nine-part draw must equal the source pixel its
// region maps to: corners one to one, edges and middle from their (uniform) region.
TEST(SomBitmap9Part, StretchesOnlyTheMiddleAtEverySize) {
  CSomBitmap9Part nine(test::kFixtureNinePart, kX1, kX2, kY1, kY2, 2);
  Canvas source(kCw * 2, kCh);
  nine.Draw(source.dc(), 0, 0, 1);
  // The last two are smaller than both ends (negative middles): the far row
  // and column keep to the far edges, overlapping the near ones.
  const struct { int w, h; } sizes[] = {{kCw, kCh}, {31, 20}, {30, 47}, {200, 90},
                                        {64, 21},   {14, 8},  {40, 9}};
  for (const auto& size : sizes) {
    Canvas canvas(size.w + 4, size.h + 4, 0xFF000000);
    nine.DrawStretched(canvas.dc(), 2, 2, size.w, size.h, 1);
    const int m = size.w - kX1 - (kCw - kX2), k = size.h - kY1 - (kCh - kY2);
    auto map = [](int d, int first, int middle, int second_src, int mid_src) {
      if (d < first + (middle < 0 ? middle : 0)) return d;
      if (d < first + middle) return mid_src;
      return second_src + (d - first - middle);
    };
    int wrong = 0;
    for (int y = 0; y < size.h; ++y) {
      for (int x = 0; x < size.w; ++x) {
        const int sx = map(x, kX1, m, kX2, (kX1 + kX2) / 2);
        const int sy = map(y, kY1, k, kY2, (kY1 + kY2) / 2);
        if (canvas.At(2 + x, 2 + y) != source.At(sx, sy)) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0) << size.w << "x" << size.h;
    // Nothing outside the destination rectangle.
    EXPECT_EQ(canvas.At(1, 1), 0xFF000000u);
    EXPECT_EQ(canvas.At(size.w + 2, size.h + 2), 0xFF000000u);
  }
}

TEST(SomBitmap3Part, InstallButtonKeepsItsEndsAndReproducesOneCell) {
  CSomBitmapHorizen3Part& button = Skin().install_button;
  ASSERT_EQ(button.GetCellWidth(), 206);
  ASSERT_EQ(button.GetCellHeight(), 36);
  for (int cell = 0; cell < 4; ++cell) {
    Canvas natural(206, 36, 0xFFFFFFFF);
    button.Draw(natural.dc(), 0, 0, cell);
    for (int width : {206, 300, 41}) {
      Canvas canvas(width, 36, 0xFFFFFFFF);
      button.DrawHorizontal(canvas.dc(), 0, 0, width, cell);
      const int m = width - 20 - (206 - 186);
      int wrong = 0;
      for (int y = 0; y < 36; ++y) {
        for (int x = 0; x < width; ++x) {
          // The middle of this face is one colour per row, so any stretch of it
          // must equal the source's middle column.
          const int sx = x < 20 ? x : (x < 20 + m ? 100 : 186 + (x - 20 - m));
          if (canvas.At(x, y) != natural.At(sx, y)) ++wrong;
        }
      }
      EXPECT_EQ(wrong, 0) << "cell " << cell << " width " << width;
    }
  }
}

// Straight RGBA pixels of the fixtures, and what must reach the screen.
struct AlphaPixel {
  uint32_t r, g, b, a;
};
constexpr AlphaPixel kAlphaPixels[] = {{200, 100, 50, 128}, {255, 255, 255, 0},
                                       {10, 20, 30, 255}, {255, 0, 0, 64}};

TEST(SomBitmap, PremultipliesPngAndBmpAlphaOnceAndBlendsOverTheBackground) {
  CSomBitmap png(test::kFixtureAlphaPng, 1);
  CSomBitmap bmp(test::kFixtureAlphaBmp, 1, CSomBitmap::kBmp);
  for (CSomBitmap* image : {&png, &bmp}) {
    ASSERT_TRUE(image->HasAlpha());
    ASSERT_EQ(image->GetCellWidth(), 4);
    // Over opaque black the result is the premultiplied colour itself; drawing
    // twice into fresh surfaces gives the same pixels (premultiplied once).
    for (int round = 0; round < 2; ++round) {
      Canvas black(4, 1, 0xFF000000);
      image->Draw(black.dc(), 0, 0, 0);
      for (int x = 0; x < 4; ++x) {
        const AlphaPixel& p = kAlphaPixels[x];
        const uint32_t got = black.Rgb(x, 0);
        EXPECT_NEAR(static_cast<int>(got >> 16), static_cast<int>(Pre(p.r, p.a)), 1) << x;
        EXPECT_NEAR(static_cast<int>((got >> 8) & 0xFF), static_cast<int>(Pre(p.g, p.a)), 1) << x;
        EXPECT_NEAR(static_cast<int>(got & 0xFF), static_cast<int>(Pre(p.b, p.a)), 1) << x;
      }
    }
    // Over white: source + white * (255 - alpha) / 255.
    Canvas white(4, 1, 0xFFFFFFFF);
    image->Draw(white.dc(), 0, 0, 0);
    for (int x = 0; x < 4; ++x) {
      const AlphaPixel& p = kAlphaPixels[x];
      const int expected_red = static_cast<int>(Pre(p.r, p.a) + 255 * (255 - p.a) / 255);
      EXPECT_NEAR(static_cast<int>(white.Rgb(x, 0) >> 16), expected_red, 2) << x;
    }
  }
}

TEST(SomBitmap, PremultiplyArithmeticTruncates) {
  uint8_t pixels[] = {200, 100, 50, 128, 255, 255, 255, 0, 1, 2, 3, 255, 255, 254, 1, 1};
  PremultiplyPixels(pixels, 4);
  const uint8_t expected[] = {100, 50, 25, 128, 0, 0, 0, 0, 1, 2, 3, 255, 1, 0, 0, 1};
  for (size_t i = 0; i < sizeof(pixels); ++i) EXPECT_EQ(pixels[i], expected[i]) << i;
}

// Every skin image at the size and cell count the windows' layouts are built on.
// Straight colour and alpha of an image's pixel, read from its own bitmap.
struct Pixel {
  uint32_t rgb;
  uint32_t alpha;
};
Pixel ImagePixel(CSomBitmap& image, int x, int y) {
  Canvas canvas(image.GetCellWidth(), image.GetCellHeight(), 0);
  image.Draw(canvas.dc(), 0, 0, 0);
  const uint32_t at = canvas.At(x, y);
  return {at & 0xFFFFFF, at >> 24};
}

TEST(SomSkin, PanelsHaveAFrameAndALightInside) {
  CSomSkin& skin = Skin();
  constexpr uint32_t kFrame = 0xC4CCD4;
  struct Row {
    const char* why;
    CSomBitmap* image;
    POINT inside;
    POINT edge;
  } rows[] = {
      {"options panel body", &skin.panel_background, {2, 60}, {0, 60}},
      {"options panel stretched column", &skin.panel_background, {3, 30}, {2, 97}},
      {"message box body", &skin.message_box_background, {50, 45}, {50, 49}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const Pixel inside = ImagePixel(*row.image, row.inside.x, row.inside.y);
    EXPECT_EQ(inside.alpha, 255u);
    EXPECT_EQ(inside.rgb, 0xFFFFFFu) << std::hex << inside.rgb;
    EXPECT_EQ(ImagePixel(*row.image, row.edge.x, row.edge.y).rgb, kFrame);
  }
  // The message box is a plain rectangle: its image is opaque to every corner.
  CSomBitmap& box = skin.message_box_background;
  const int w = box.GetCellWidth(), h = box.GetCellHeight();
  for (POINT corner : {POINT{0, 0}, POINT{w - 1, 0}, POINT{0, h - 1}, POINT{w - 1, h - 1}}) {
    const Pixel pixel = ImagePixel(box, corner.x, corner.y);
    EXPECT_EQ(pixel.alpha, 255u) << corner.x << "," << corner.y;
    EXPECT_EQ(pixel.rgb, kFrame) << corner.x << "," << corner.y;
  }
}

// The logos carry the name as letters beside the mark, and stay inside the
// message box's header band (where its colour ends) with a margin.
TEST(SomSkin, LogosShowAWordmarkInsideTheHeaderBand) {
  CSomBitmap& box = Skin().message_box_background;
  const uint32_t band = ImagePixel(box, 50, 2).rgb;
  int band_end = 2;  // below the frame's top row
  while (band_end < box.GetCellHeight() && ImagePixel(box, 50, band_end).rgb == band) ++band_end;
  ASSERT_GT(band_end, 20);
  for (UINT id : {10105u, 10106u}) {
    SCOPED_TRACE(id);
    CSomBitmap logo(id, 1);
    ASSERT_EQ(logo.GetCellWidth(), 188);
    int letters = 0, lowest = -1;
    bool in_letter = false;
    for (int x = 34; x < 188; ++x) {
      bool ink = false;
      for (int y = 0; y < 32; ++y) ink = ink || ImagePixel(logo, x, y).alpha > 96;
      if (ink && !in_letter) ++letters;
      in_letter = ink;
    }
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 188; ++x)
        if (ImagePixel(logo, x, y).alpha > 0) lowest = y;
    EXPECT_GE(letters, 6) << "the name's letters, not bars";
    EXPECT_LT(lowest, band_end - 4) << "the mark reaches the band's edge";
  }
}

TEST(SomSkin, ImagesHaveTheirSizesAndCells) {
  CSomSkin& skin = Skin();
  const struct {
    CSomBitmap* image;
    int cell_width, cell_height, cells;
  } rows[] = {
      {&skin.main_background, 5, 434, 1},  {&skin.panel_background, 5, 98, 1},
      {&skin.message_box_background, 100, 50, 1}, {&skin.shadow, 210, 143, 1},
      {&skin.check_box, 20, 17, 12},       {&skin.install_button, 206, 36, 4},
      {&skin.panel_closed_arrow, 22, 16, 4}, {&skin.panel_open_arrow, 22, 16, 4},
      {&skin.close_button, 22, 22, 4},     {&skin.path_box, 400, 22, 4},
      {&skin.language_button, 22, 22, 4},  {&skin.dialog_button, 45, 30, 4},
      {&skin.globe, 18, 18, 1},            {&skin.message_icon, 50, 50, 3},
      {&skin.banner_frame, 234, 146, 1},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.image->GetCellWidth(), row.cell_width);
    EXPECT_EQ(row.image->GetCellHeight(), row.cell_height);
    EXPECT_EQ(row.image->GetCellCount(), row.cells);
  }
  const struct { UINT id; int width, height; } on_demand[] = {
      {10101, 234, 146}, {10102, 234, 146}, {10103, 234, 146}, {10104, 234, 146},
      {10105, 188, 32},  {10106, 188, 32},  {507, 552, 6},     {508, 552, 6}};
  for (const auto& row : on_demand) {
    CSomBitmap image(row.id, 1);
    EXPECT_EQ(image.GetCellWidth(), row.width) << row.id;
    EXPECT_EQ(image.GetCellHeight(), row.height) << row.id;
  }
  for (UINT icon : {509u, 510u})
    EXPECT_NE(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(icon), IMAGE_ICON, 16, 16, 0),
              nullptr)
        << icon;
}

// Installer.exe carries the same skin the tests check: every image byte for byte.
TEST(SomSkin, InstallerCarriesEveryImage) {
  HMODULE installer = LoadLibraryExW(test::BinFile(L"Installer.exe").c_str(), nullptr,
                                     LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(installer, nullptr);
  auto bytes = [](HMODULE module, UINT id, const wchar_t* type) {
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), type);
    if (!found) return std::string();
    const char* data = static_cast<const char*>(LockResource(LoadResource(module, found)));
    return std::string(data, SizeofResource(module, found));
  };
  const UINT ids[] = {507,   508,   10003, 10005, 10015, 10016, 10018, 10019,
                      10020, 10021, 10022, 10023, 10025, 10026, 10027, 10031,
                      10032, 10101, 10102, 10103, 10104, 10105, 10106};
  for (UINT id : ids) {
    const std::string own = bytes(GetModuleHandleW(nullptr), id, L"PNG");
    ASSERT_GT(own.size(), 8u) << id;
    EXPECT_EQ(bytes(installer, id, L"PNG"), own) << id;
  }
  for (UINT id : {509u, 510u}) {
    EXPECT_NE(FindResourceW(installer, MAKEINTRESOURCEW(id), RT_GROUP_ICON), nullptr) << id;
  }
  FreeLibrary(installer);
}

TEST(SomFontTable, EntriesFollowTheTableAndTheFace) {
  CSomFontTable fonts(L"Tahoma");
  for (int n = 1; n <= 10; ++n) {
    LOGFONTW font = {};
    ASSERT_TRUE(GetObjectW(fonts.Get(n), sizeof(font), &font)) << n;
    EXPECT_EQ(font.lfHeight, -CSomFontTable::EntryHeight(n)) << n;
    EXPECT_EQ(font.lfWeight, n == 1 ? font.lfWeight : (n % 2 ? 400 : 700)) << n;
    EXPECT_STREQ(font.lfFaceName, L"Tahoma");
    EXPECT_EQ(font.lfCharSet, DEFAULT_CHARSET);
  }
  EXPECT_EQ(fonts.Get(0), nullptr);
  EXPECT_EQ(fonts.Get(11), nullptr);
  const int heights[] = {12, 12, 14, 14, 16, 16, 18, 18, 24, 24};
  for (int n = 1; n <= 10; ++n) EXPECT_EQ(CSomFontTable::EntryHeight(n), heights[n - 1]);

  HFONT before = fonts.Get(5);
  const SIZE wide = MeasureText(fonts.Get(9), L"Norvale");
  fonts.SetFaceName(L"DejaVu Sans Mono");
  LOGFONTW font = {};
  ASSERT_TRUE(GetObjectW(fonts.Get(5), sizeof(font), &font));
  EXPECT_STREQ(font.lfFaceName, L"DejaVu Sans Mono");
  EXPECT_EQ(GetObjectW(before, sizeof(font), &font), 0) << "old font deleted";
  // Measurement uses the new face: a monospaced face gives 7 equal advances.
  const SIZE mono = MeasureText(fonts.Get(9), L"Norvale");
  const SIZE one = MeasureText(fonts.Get(9), L"i");
  EXPECT_EQ(mono.cx, one.cx * 7);
  EXPECT_NE(mono.cx, wide.cx);
}

// Every entry is made smooth, and text drawn in it has grey edges rather
// than two colours.
TEST(SomFontTable, TextIsDrawnSmooth) {
  CSomFontTable fonts(L"Tahoma");
  for (int n = 1; n <= 10; ++n) {
    LOGFONTW font = {};
    ASSERT_TRUE(GetObjectW(fonts.Get(n), sizeof(font), &font));
    EXPECT_TRUE(font.lfQuality == CLEARTYPE_QUALITY || font.lfQuality == ANTIALIASED_QUALITY)
        << n << ": quality " << int(font.lfQuality);
  }
  for (int n : {1, 5, 10}) {
    Canvas canvas(200, 40);
    SelectObject(canvas.dc(), fonts.Get(n));
    SetBkMode(canvas.dc(), TRANSPARENT);
    SetTextColor(canvas.dc(), 0);
    TextOutW(canvas.dc(), 4, 4, L"Norvale Vanta", 13);
    int partial = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 200; ++x) {
        const uint32_t c = canvas.Rgb(x, y);
        if (c != 0xFFFFFF && c != 0) ++partial;
      }
    EXPECT_GT(partial, 20) << "font " << n << " drew only black and white";
  }
}

}  // namespace
}  // namespace norvale
