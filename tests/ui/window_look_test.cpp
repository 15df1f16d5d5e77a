// How the installer windows look, decided before anything is on screen: the
// main window's rows as a table, and the contrast of every text colour the
// windows use against the skin pixels it is drawn on.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <string>
#include <vector>

#include "config/installer_config.h"
#include "config/installer_exe.h"
#include "som/canvas.h"
#include "som/focus_ring.h"
#include "som/som_skin.h"
#include "som/som_text.h"
#include "ui/main_rows.h"
#include "ui/window_colours.h"

namespace norvale {
namespace {

using test::Canvas;

TEST(MainRows, BannerAndButtonUseTheWhiteAreaAndTheLinesFillTheFooter) {
  struct Row {
    const char* why;
    MainRowHeights heights;
  } rows[] = {
      {"fresh install", {434, 36, 17, 21, false}},
      {"update: one consent line", {434, 36, 17, 21, true}},
      {"installing view", {366, 36, 17, 21, false}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const MainRows plan = PlanMainRows(row.heights);
    const int banner_bottom = plan.banner_top + kBannerHeight;
    const int button_bottom = plan.button_top + row.heights.button;
    // The banner stands in the middle of the white area above the button.
    EXPECT_NEAR(plan.banner_top - kTitleBandHeight, plan.button_top - banner_bottom, 1);
    EXPECT_EQ(plan.button_top, 310);
    EXPECT_LE(button_bottom + 8, kFullFooterTop) << "the button clear of the footer";
    EXPECT_EQ(plan.footer_top, row.heights.client - (kFullWindowHeight - kFullFooterTop));
    // The footer's rows: lines inside it, and with one line the space is shared out.
    EXPECT_GT(plan.licence_top, kFullFooterTop);
    EXPECT_LE(plan.experience_top + row.heights.box, kFullWindowHeight - 4);
    if (row.heights.update) {
      const int above = plan.licence_top - kFullFooterTop;
      const int below = kFullWindowHeight - (plan.licence_top + row.heights.box);
      EXPECT_LE(std::abs(above - below), 1) << "the one line centred in the footer";
    }
    // The caption is centred in the footer the installing view ends with.
    const int caption_mid = plan.caption_top + row.heights.caption / 2;
    EXPECT_NEAR(caption_mid, (plan.footer_top + row.heights.client) / 2, 1);
  }
}

// At 150 % every row is the 96-DPI row scaled (to the pixel), with the
// heights measured at 150 %: the window is the same picture, larger.
TEST(MainRows, RowsScaleWithTheWindow) {
  for (bool update : {false, true}) {
    MainRowHeights base = {434, 36, 17, 21, update};
    MainRowHeights scaled = {651, 54, 26, 32, update, 144};
    const MainRows at96 = PlanMainRows(base);
    const MainRows at144 = PlanMainRows(scaled);
    SCOPED_TRACE(update);
    const struct { const char* what; int at96, at144; } rows[] = {
        {"banner", at96.banner_top, at144.banner_top},
        {"button", at96.button_top, at144.button_top},
        {"licence", at96.licence_top, at144.licence_top},
        {"experience", at96.experience_top, at144.experience_top},
        {"caption", at96.caption_top, at144.caption_top},
        {"footer", at96.footer_top, at144.footer_top},
    };
    for (const auto& row : rows) EXPECT_NEAR(row.at144, row.at96 * 3 / 2, 1) << row.what;
    EXPECT_EQ(at144.button_top, 465);
  }
}

// WCAG's relative luminance and contrast ratio.
double Luminance(uint32_t rgb) {
  auto channel = [](uint32_t value) {
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel((rgb >> 16) & 0xFF) + 0.7152 * channel((rgb >> 8) & 0xFF) +
         0.0722 * channel(rgb & 0xFF);
}

double Contrast(uint32_t a, uint32_t b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

uint32_t FromColorref(COLORREF colour) {
  return (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
}

// The text colours a piece of markup sets ("color=" and "acolor="), read as
// the markup reads them.
std::vector<COLORREF> MarkupColours(const std::wstring& markup) {
  std::vector<COLORREF> colours;
  for (size_t at = markup.find(L"color="); at != std::wstring::npos;
       at = markup.find(L"color=", at + 1)) {
    const wchar_t* value = markup.c_str() + at + 6;
    int base = 10;
    if (*value == L'#') {
      ++value;
      base = 16;
    } else if (value[0] == L'0' && (value[1] == L'x' || value[1] == L'X')) {
      value += 2;
      base = 16;
    }
    colours.push_back(static_cast<COLORREF>(std::wcstol(value, nullptr, base)));
  }
  return colours;
}

// GDI+ runs for the whole program (the canvas support starts it).
class WindowContrast : public ::testing::Test {
 protected:
  // The skin's pixel at a point of an image drawn at the size the window draws it.
  static uint32_t Background(CSomBitmap9Part& image, int width, int height, POINT at) {
    Canvas canvas(width, height);
    image.DrawStretched(canvas.dc(), 0, 0, width, height, 0);
    return canvas.Rgb(at.x, at.y);
  }
  // The surfaces the controls and lines stand on.
  static uint32_t Footer() { return Background(Skin().main_background, 552, 434, {276, 400}); }
  static uint32_t Panel() { return Background(Skin().panel_background, 552, 98, {276, 40}); }
  static uint32_t InstallingFooter() {
    return Background(Skin().main_background_alt, 552, 366, {276, 330});
  }
  static uint32_t Cell(CSomBitmap& image, int cell, POINT at) {
    Canvas canvas(image.GetCellWidth(), image.GetCellHeight());
    image.Draw(canvas.dc(), 0, 0, cell);
    return canvas.Rgb(at.x, at.y);
  }
};

struct Pair {
  std::string what;
  COLORREF text;
  uint32_t background;  // 0xRRGGBB
  double least;         // 4.5, or 3 for large text
};

void ExpectReadable(const std::vector<Pair>& pairs) {
  for (const Pair& pair : pairs) {
    const double ratio = Contrast(FromColorref(pair.text), pair.background);
    EXPECT_GE(ratio, pair.least) << pair.what << ": text " << std::hex << pair.text
                                 << " on " << pair.background << " is " << ratio << ":1";
  }
}

TEST_F(WindowContrast, EveryTextOfTheWindowsReadsAgainstItsSkin) {
  CSomSkin& skin = Skin();
  std::vector<Pair> pairs;
  // The title band, on every row of it.
  for (int y = 1; y < kTitleBandHeight; ++y)
    pairs.push_back({"language name on band row " + std::to_string(y), kTitleBandText,
                     Background(skin.main_background, 552, 434, {200, y}), 4.5});
  // The footer of the full window and of the installing view.
  const uint32_t footer = Footer(), installing_footer = InstallingFooter(), panel = Panel();
  pairs.push_back({"options button", kFooterLinkText, footer, 4.5});
  pairs.push_back({"plain link", kSomLinkColour, footer, 4.5});
  pairs.push_back({"link under the pointer", kSomLinkHoverColour, footer, 4.5});
  pairs.push_back({"consent line", 0x000000, footer, 4.5});
  pairs.push_back({"installing caption", kCaptionText, installing_footer, 4.5});
  pairs.push_back({"options panel label", kPanelLabelText, panel, 4.5});
  pairs.push_back({"folder on the path box", kCaptionText, Cell(skin.path_box, 0, {200, 11}), 4.5});
  pairs.push_back({"message line", kMessageText,
                   Background(skin.message_box_background, 520, 200, {300, 80}), 4.5});
  // Buttons in every state a person can act in (a disabled face is exempt).
  for (int state = 0; state < 3; ++state) {
    pairs.push_back({"install button, state " + std::to_string(state), kAccentFaceText,
                     Cell(skin.install_button, state, {103, 18}), 4.5});
    pairs.push_back({"message box button, state " + std::to_string(state), kOutlineButtonText,
                     Cell(skin.dialog_button, state, {22, 15}), 4.5});
  }
  ExpectReadable(pairs);
}

// Non-text contrast: what shows where a control is (a box's outline, a
// button's edge) reaches 3:1 against the surface it stands on, in every state
// a person can act in. The strongest pixel across the edge counts, as a
// person sees the edge by its darkest line.
TEST_F(WindowContrast, ControlEdgesStandOutFromTheirSurface) {
  CSomSkin& skin = Skin();
  const uint32_t message = Background(skin.message_box_background, 520, 200, {300, 170});
  const struct {
    const char* what;
    CSomBitmap& image;
    int first_cell;
    int column;  // through the middle of the top edge
    uint32_t surface;
  } rows[] = {
      {"unticked check box", skin.check_box, 0, 8, Footer()},
      {"ticked check box", skin.check_box, 4, 8, Footer()},
      {"message box button", skin.dialog_button, 0, 22, message},
      {"folder box", skin.path_box, 0, 200, Panel()},
  };
  for (const auto& row : rows) {
    for (int state = 0; state < 3; ++state) {
      const int cell = row.first_cell + state;
      Canvas canvas(row.image.GetCellWidth(), row.image.GetCellHeight(), 0xFF000000 | row.surface);
      row.image.Draw(canvas.dc(), 0, 0, cell);
      double best = 0;
      for (int y = 0; y < 4; ++y)
        best = std::max(best, Contrast(canvas.Rgb(row.column, y), row.surface));
      EXPECT_GE(best, 3.0) << row.what << ", cell " << cell << ": the edge is " << best
                           << ":1 against " << std::hex << row.surface;
    }
  }
}

// The focus ring is seen wherever it is drawn: a dark band outside a white
// one, each two pixels wide, so that on every background a focusable
// element stands on (the blue title band, too dark for any dark ring, and
// the white body) one of them reaches 3:1 and is no hairline.
TEST_F(WindowContrast, TheFocusRingShowsOnEveryBackground) {
  CSomSkin& skin = Skin();
  struct Place {
    std::string what;
    uint32_t background;
  };
  std::vector<Place> places;
  for (int y = 1; y < kTitleBandHeight; ++y)
    places.push_back({"band row " + std::to_string(y),
                      Background(skin.main_background, 552, 434, {200, y})});
  places.push_back({"white body", Background(skin.main_background, 552, 434, {276, 200})});
  places.push_back({"footer", Footer()});
  places.push_back({"options panel", Panel()});
  places.push_back(
      {"message box", Background(skin.message_box_background, 520, 200, {300, 170})});
  const uint32_t dark = FromColorref(kSomFocusRingColour), light = 0xFFFFFF;
  for (const Place& place : places) {
    const double best =
        std::max(Contrast(dark, place.background), Contrast(light, place.background));
    EXPECT_GE(best, 3.0) << "the ring does not show on the " << place.what;
  }
  EXPECT_GE(Contrast(dark, light), 3.0) << "the ring's two bands run together";

  // Drawn round a target: from the outside in, two dark pixels, two white,
  // then the target, untouched.
  Canvas canvas(40, 40, 0xFF808080);
  const RECT target = {12, 12, 28, 28};
  PaintFocusRing(canvas.dc(), target);
  std::vector<uint32_t> row;
  for (int x = target.left - kSomFocusRingOutset; x <= target.left; ++x)
    row.push_back(canvas.Rgb(x, 20));
  EXPECT_EQ(row, (std::vector<uint32_t>{dark, dark, light, light, 0x808080}));
}

// The colours the configuration's texts set, in every language, on what the
// windows draw them on.
TEST_F(WindowContrast, ConfiguredTextColoursReadInEveryLanguage) {
  UniqueModule installer = OpenInstallerExe();
  ASSERT_TRUE(installer.valid());
  InstallerConfig& config = Config();
  ASSERT_TRUE(config.Load(installer.get()));
  const uint32_t footer = Footer(), installing_footer = InstallingFooter(), panel = Panel();
  const struct {
    const wchar_t* key;
    uint32_t background;
  } keys[] = {{L"check", footer},
              {L"configcheck", footer},
              {L"intstalling_text", installing_footer},
              {L"finished_text", installing_footer},
              {L"disk_text", panel},
              {L"disk_text2", panel}};
  std::vector<Pair> pairs;
  const std::vector<std::wstring> languages = ConfiguredLanguages(config.ini);
  ASSERT_GE(languages.size(), 2u);
  for (const std::wstring& language : languages) {
    ASSERT_TRUE(config.SelectLanguage(language));
    for (const auto& key : keys) {
      const std::wstring text = config.GetText(key.key);
      EXPECT_FALSE(text.empty()) << std::string(language.begin(), language.end());
      for (COLORREF colour : MarkupColours(text))
        pairs.push_back({std::string(language.begin(), language.end()) + " " +
                             std::string(key.key, key.key + wcslen(key.key)),
                         colour, key.background, 4.5});
    }
  }
  EXPECT_GE(pairs.size(), languages.size() * 4);
  ExpectReadable(pairs);
}

}  // namespace
}  // namespace norvale
