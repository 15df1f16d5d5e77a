// The windows laid out at text sizes 100, 150 and 225 % in every configured
// language, from the real texts measured in the real fonts: the main window's
// rows, the options panel and every message box. No text leaves its window or
// its band, none overlaps another, and every text fits the rectangle it is given.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "config/installer_config.h"
#include "config/installer_exe.h"
#include "som/canvas.h"
#include "som/som_fonts.h"
#include "som/som_skin.h"
#include "som/som_text.h"
#include "ui/language_switch.h"
#include "ui/main_dlg.h"
#include "ui/main_rows.h"
#include "ui/message_box.h"
#include "ui/message_box_layout.h"
#include "ui/options_layout.h"
#include "ui/window_buttons.h"

namespace norvale {
namespace {

using test::Canvas;
using test::PaperHost;

// A named rectangle, so a failing check can say which element left its area or which two overlap.
struct Placed {
  std::string what;
  RECT rect;
};

// Each wide character is cast to char on its own, which is enough to label failure messages.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// Formats a rectangle as "(left,top)-(right,bottom)" for failure messages.
std::string Show(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" +
         std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
}

// Every rectangle inside `area`, and no two of them overlapping.
void ExpectInsideAndApart(const std::vector<Placed>& placed, const RECT& area,
                          const std::string& where) {
  // Each rectangle is checked against the area, and each pair is compared once because j starts
  // past i. Three rectangles give three overlap checks.
  for (size_t i = 0; i < placed.size(); ++i) {
    const RECT& r = placed[i].rect;
    // Right and bottom are exclusive edges, so a rectangle ending exactly at area.right still
    // counts as inside.
    EXPECT_TRUE(r.left >= area.left && r.top >= area.top && r.right <= area.right &&
                r.bottom <= area.bottom)
        << where << ": " << placed[i].what << " " << Show(r) << " leaves " << Show(area);
    for (size_t j = i + 1; j < placed.size(); ++j) {
      RECT overlap;
      // IntersectRect reports only a non-empty intersection. Rectangles that merely share an edge,
      // such as one ending at x=50 and the next starting at 50, count as apart.
      EXPECT_FALSE(IntersectRect(&overlap, &r, &placed[j].rect))
          << where << ": " << placed[i].what << " " << Show(r) << " overlaps " << placed[j].what
          << " " << Show(placed[j].rect);
    }
  }
}

// Every piece of the text inside the element's own rectangle.
void ExpectFits(const CSomTextWnd& text, const std::string& where) {
  // Every laid-out piece of every run is checked in the element's own coordinates, with (0,0) at
  // its top-left and its Width() by Height() as the bound.
  for (const CSomTextWnd::Run& run : text.runs()) {
    for (const CSomTextWnd::Piece& piece : run.pieces) {
      EXPECT_TRUE(piece.rect.left >= 0 && piece.rect.top >= 0 &&
                  piece.rect.right <= text.Width() && piece.rect.bottom <= text.Height())
          << where << ": \"" << Narrow(run.markup.text.substr(piece.begin, piece.length))
          << "\" at " << Show(piece.rect) << " in " << text.Width() << "x" << text.Height();
    }
  }
}

// The element's rectangle when its top-left is placed at (x, y), sized by the element itself.
RECT At(int x, int y, const CSomWnd& element) {
  return {x, y, x + element.Width(), y + element.Height()};
}

// The fixture loads the installer's configuration before each test and puts the text scale back to
// 100 after it, so one test's size does not carry into the next.
class TextSize : public ::testing::Test {
 protected:
  void SetUp() override {
    installer_ = OpenInstallerExe();
    ASSERT_TRUE(installer_.valid());
    // The texts come from the configuration loaded out of the opened executable, so its handle
    // must be valid first.
    ASSERT_TRUE(Config().Load(installer_.get()));
    languages_ = ConfiguredLanguages(Config().ini);
    // At least two languages are required so the switching loops below really cover more than one.
    ASSERT_GE(languages_.size(), 2u);
    // Everything is laid out at 96, the same value passed to the layout helpers below, so only the
    // text scale varies between runs.
    ApplySkinDpi(96);
  }
  void TearDown() override { ApplySkinTextScale(100); }

  UniqueModule installer_;
  std::vector<std::wstring> languages_;
};

// For each language and text size, the footer texts, install button and options button are built
// off-screen. The rows are planned from their measured heights, and each of four views is checked.
TEST_F(TextSize, MainWindowRowsHoldTheirTextsAtEveryTextSize) {
  const int width = kMainWidth;
  for (const std::wstring& language : languages_) {
    ASSERT_TRUE(SwitchLanguage(language));
    for (int percent : {100, 150, 225}) {
      // The scale is applied before the controls are created, so their auto-sized heights are
      // measured at it.
      ApplySkinTextScale(percent);
      const InstallerConfig& config = Config();
      PaperHost host;
      CSomTextWnd licence, experience, caption;
      for (CSomTextWnd* text : {&licence, &experience, &caption})
        text->Create(&host, 0, 0, 0, 0, 0, 0, 0, kSomVisible | kSomAutoSize);
      caption.set_default_font(6);
      const int box_width = Skin().check_box.GetCellWidth();
      const int box_height = Skin().check_box.GetCellHeight();
      // Both consent lines wrap to the same width, which is computed with the check box's width
      // subtracted from the window's.
      licence.SetWrapWidth(ConsentLineWidth(width, box_width, 96));
      experience.SetWrapWidth(ConsentLineWidth(width, box_width, 96));
      caption.SetWrapWidth(CaptionLineWidth(width, 96));
      licence.SetTextFormat(config.GetText(L"check").c_str(), 1, 2);
      experience.SetTextFormat(config.GetText(L"configcheck").c_str(), 3);
      CSomButton4 install;
      install.set_bold(true);
      install.set_background(&Skin().install_button);
      install.Create(&host, 0, 0, 0, 0, 206, 36, 5, kSomVisible);
      CIconButton options;
      // SetText below may make the button taller; its growth beyond kOptionsButtonHeight feeds
      // options_growth.
      options.Create(&host, 0, 0, 0, 0, kOptionsButtonWidth, kOptionsButtonHeight, 4, kSomVisible);
      options.SetIcon(&Skin().panel_closed_arrow, 0, false);
      options.SetText(config.GetText(L"custom").c_str());

      // Two views use the main height with consent rows, and two use the installing height with a
      // caption instead. The update view drops the experience line.
      const struct {
        const char* view;
        int base;
        bool update, installing;
        const wchar_t* caption_key;
      } views[] = {
          {"fresh install", kMainHeight, false, false, L"intstalling_text"},
          {"update", kMainHeight, true, false, L"intstalling_text"},
          {"installing", kInstallingHeight, false, true, L"intstalling_text"},
          {"finished", kInstallingHeight, false, true, L"finished_text"},
      };
      for (const auto& view : views) {
        const std::string where =
            Narrow(language) + " " + std::to_string(percent) + " % " + view.view;
        caption.SetText(config.GetText(view.caption_key).c_str());
        install.SetText(config.GetText(view.update ? L"update" : L"install").c_str());
        // The button is refitted after each caption change, since the update and install captions
        // can differ in size.
        install.FitText(206, 36);
        MainRowHeights heights;
        heights.button = install.Height();
        heights.box = box_height;
        heights.caption = caption.Height();
        heights.update = view.update;
        heights.installing = view.installing;
        heights.licence = licence.Height();
        // An update view shows no experience line and no options button, so both count as zero
        // height.
        heights.experience = view.update ? 0 : experience.Height();
        heights.options_growth = view.update ? 0 : options.Height() - kOptionsButtonHeight;
        heights.client = view.base;
        // The window grows by what the footer needs.
        heights.client = view.base + PlanMainRows(heights).footer_growth;
        const MainRows rows = PlanMainRows(heights);
        // At the designed text size, no language may need a taller window than designed.
        if (percent == 100) {
          // The designed window in every language at the designed text size.
          EXPECT_EQ(rows.footer_growth, 0)
              << where << " licence " << licence.Width() << "x" << licence.Height()
              << " experience " << experience.Width() << "x" << experience.Height();
        }
        std::vector<Placed> footer_parts;
        // Installing views centre the caption where the consent rows would be.
        if (view.installing) {
          footer_parts.push_back(
              {"caption", At((width - caption.Width()) / 2, rows.caption_top, caption)});
          ExpectFits(caption, where + " caption");
        } else {
          // The block's left edge depends on both lines' widths, with the experience width taken
          // as 0 in an update.
          const int left = ConsentLeft(width, box_width, licence.Width(),
                                       view.update ? 0 : experience.Width(), 96);
          // The text starts past the check box and the gap that follows it.
          const int text_left = left + box_width + ConsentGap(96);
          footer_parts.push_back({"licence box", {left, rows.licence_top, left + box_width,
                                                  rows.licence_top + box_height}});
          footer_parts.push_back({"licence line", At(text_left, rows.licence_top, licence)});
          ExpectFits(licence, where + " licence");
          if (!view.update) {
            footer_parts.push_back({"experience box", {left, rows.experience_top, left + box_width,
                                                       rows.experience_top + box_height}});
            footer_parts.push_back(
                {"experience line", At(text_left, rows.experience_top, experience)});
            // At the bottom right, 10 from the side and 8 from the bottom edge.
            footer_parts.push_back(
                {"options button",
                 At(width - options.Width() - 10, heights.client - 8 - options.Height(), options)});
            ExpectFits(experience, where + " experience");
          }
        }
        // The footer's texts stay in the grey footer, below its top line.
        ExpectInsideAndApart(footer_parts, {0, rows.footer_top + 1, width, heights.client}, where);
        // The install button in the white area, below the banner; its caption inside it.
        if (!view.installing) {
          // The button and banner must lie between the title band and the full footer's top,
          // without overlapping each other.
          ExpectInsideAndApart(
              {{"install button", At((width - install.Width()) / 2, rows.button_top, install)},
               {"banner", {0, rows.banner_top, width, rows.banner_top + kBannerHeight}}},
              {0, kTitleBandHeight, width, kFullFooterTop}, where);
          // The caption is measured independently in skin font 6 and must fit the size FitText
          // gave the button.
          const SIZE text = MeasureText(SkinFont(6), install.text());
          EXPECT_LE(text.cx, install.Width()) << where;
          EXPECT_LE(text.cy, install.Height()) << where;
        }
      }
    }
  }
}

// The label and disk-space line are measured at each size, and the panel is planned from them. The
// label, the space line and the folder button must then fit the planned panel without overlap.
TEST_F(TextSize, OptionsPanelHoldsItsTextsAtEveryTextSize) {
  const int width = kMainWidth;
  for (const std::wstring& language : languages_) {
    ASSERT_TRUE(SwitchLanguage(language));
    for (int percent : {100, 150, 225}) {
      ApplySkinTextScale(percent);
      const std::string where = Narrow(language) + " " + std::to_string(percent) + " %";
      PaperHost host;
      CSomTextWnd label, space;
      for (CSomTextWnd* text : {&label, &space})
        text->Create(&host, 0, 0, 0, 0, 0, 0, 0, kSomVisible | kSomAutoSize);
      space.SetWrapWidth(SpaceLineWidth(width, 96));
      label.SetText(Config().GetText(L"inst_text").c_str());
      // The disk-space text is formatted with the sample numbers 1234.5 and 4096.0, so its
      // measured width includes real digits.
      space.SetTextFormat(Config().GetText(L"disk_text").c_str(), 1234.5, 4096.0);
      OptionsPanelSizes sizes;
      sizes.width = width;
      sizes.label = {label.Width(), label.Height()};
      sizes.space = {space.Width(), space.Height()};
      // The folder box needs at least the height of a one-line text in font 1, measured here on
      // "C:".
      sizes.path_text = MeasureText(SkinFont(1), L"C:").cy;
      const OptionsPanelPlan plan = PlanOptionsPanel(sizes);
      if (percent == 100) {
        // At the designed text size, the planned panel keeps its designed height.
        EXPECT_EQ(plan.height, kOptionsPanelHeight) << where;
      }
      ExpectFits(label, where + " label");
      ExpectFits(space, where + " space");
      // The folder button must be at least as tall as one line of its text.
      EXPECT_GE(plan.path.bottom - plan.path.top, sizes.path_text) << where;
      ExpectInsideAndApart({{"label", At(plan.label.x, plan.label.y, label)},
                            {"space line", At(plan.space.x, plan.space.y, space)},
                            {"folder button", plan.path}},
                           {0, 0, width, plan.height}, where);
    }
  }
}

// Every message in the language's section whose key starts with ERROR_ is laid out at each size,
// with its lines and three buttons. All of them must stay inside the planned client area, apart
// from each other.
TEST_F(TextSize, MessageBoxesWrapWithinTheirWidthAtEveryTextSize) {
  for (const std::wstring& language : languages_) {
    ASSERT_TRUE(SwitchLanguage(language));
    const ResourceIni::Section* section = Config().ini.FindSection(language);
    ASSERT_NE(section, nullptr);
    for (int percent : {100, 150, 225}) {
      ApplySkinTextScale(percent);
      for (const auto& entry : *section) {
        // rfind with position 0 matches only at the start, so this is a prefix test: "ERROR_X"
        // passes and "X_ERROR_" is skipped.
        if (entry.first.rfind(L"ERROR_", 0) != 0) continue;
        const std::string where =
            Narrow(language) + " " + std::to_string(percent) + " % " + Narrow(entry.first);
        PaperHost host;
        // Each line lives behind a unique_ptr, so it keeps its address while the vector grows.
        std::vector<std::unique_ptr<CSomTextWnd>> lines;
        std::vector<SIZE> sizes;
        // Each message is split into separate lines, and each line becomes its own wrapped text
        // element.
        for (const std::wstring& piece : SplitMessageLines(Config().GetText(entry.first))) {
          lines.push_back(std::make_unique<CSomTextWnd>());
          CSomTextWnd& line = *lines.back();
          line.set_default_font(5);
          line.Create(&host, 0, 0, 0, 0, 0, 0, 0, kSomVisible | kSomAutoSize);
          line.SetWrapWidth(MessageLineWrapWidth(1024));
          line.SetText(piece.c_str());
          ExpectFits(line, where);
          sizes.push_back({line.Width(), line.Height()});
        }
        // OK and Cancel, as large as their captions need.
        CSomButton4 ok, cancel;
        // The common button size starts at the designed size and grows to the larger of both
        // fitted buttons. With OK fitted at 80x30 and Cancel at 96x32, all buttons use 96x32.
        SIZE button = {kMsgBoxButtonWidth, kMsgBoxButtonHeight};
        for (CSomButton4* b : {&ok, &cancel}) {
          b->set_background(&Skin().dialog_button);
          b->Create(&host, 0, 0, 0, 0, kMsgBoxButtonWidth, kMsgBoxButtonHeight, 1, kSomVisible);
          b->SetText(MessageBoxCaption(b == &ok ? IDOK : IDCANCEL).c_str());
          b->FitText(kMsgBoxButtonWidth, kMsgBoxButtonHeight);
          const SIZE text = MeasureText(SkinFont(3), b->text());
          EXPECT_LE(text.cx, b->Width()) << where;
          EXPECT_LE(text.cy, b->Height()) << where;
          button = {std::max(button.cx, static_cast<LONG>(b->Width())),
                    std::max(button.cy, static_cast<LONG>(b->Height()))};
        }
        // The client size is derived from the line sizes and the common button size.
        const SIZE client = MessageBoxClientSize(sizes, 96, button);
        // At most its widest, unless its buttons need more.
        EXPECT_LE(client.cx, std::max<LONG>(kMsgBoxMaxWidth, 3 * button.cx + 60)) << where;
        const std::vector<POINT> origins = MessageLineOrigins(sizes, true);
        std::vector<Placed> placed;
        for (size_t i = 0; i < lines.size(); ++i)
          placed.push_back(
              {"line " + std::to_string(i), At(origins[i].x, origins[i].y, *lines[i])});
        // Three button slots are each placed at the common size and checked together with the
        // lines.
        const std::array<POINT, 3> buttons = MessageButtonOrigins(client, 96, button);
        for (int i = 0; i < 3; ++i)
          placed.push_back({"button " + std::to_string(i),
                            {buttons[i].x, buttons[i].y, buttons[i].x + button.cx,
                             buttons[i].y + button.cy}});
        ExpectInsideAndApart(placed, {0, 0, client.cx, client.cy}, where);
      }
    }
  }
}

// A face drawn taller than its image for a larger text: it covers the whole
// box, its corners stay at the box's corners and the mark in its middle (the
// folder box's three dots) appears once, whole and centred.
TEST_F(TextSize, TallerFacesCoverTheBoxWithTheirMarkCentred) {
  // Each canvas is filled opaquely with this colour, so a pixel still reading this value was left
  // undrawn.
  const uint32_t kPaper = 0xFF00FF;
  CSomBitmapHorizen3Part& face = Skin().path_box;
  ASSERT_TRUE(face.Load());
  // The face's natural height; the reference is drawn at exactly this height to give the
  // undistorted image.
  const int natural = face.GetCellHeight();
  const int width = 200;
  // Rows of the box whose pixels in the mark's columns differ from the
  // box's fill beside the mark.
  auto mark_rows = [&](const Canvas& canvas, int height) {
    std::vector<int> rows;
    for (int y = 0; y < height; ++y) {
      const uint32_t fill = canvas.Rgb(width - 40, y);
      bool marked = false;
      for (int x = width - 28; x < width - 8; ++x) marked = marked || canvas.Rgb(x, y) != fill;
      if (marked) rows.push_back(y);
    }
    return rows;
  };
  Canvas reference(width, natural, 0xFF000000 | kPaper);
  face.DrawTall(reference.dc(), 0, 0, width, natural, 0);
  const std::vector<int> natural_mark = mark_rows(reference, natural);
  ASSERT_FALSE(natural_mark.empty());
  // The test heights are one above natural, seven above, double, and triple plus one. This covers
  // small, odd and large stretches.
  for (int height : {natural + 1, natural + 7, natural * 2, natural * 3 + 1}) {
    SCOPED_TRACE(height);
    Canvas canvas(width, height, 0xFF000000 | kPaper);
    face.DrawTall(canvas.dc(), 0, 0, width, height, 0);
    for (int y = 0; y < height; ++y) {
      // The middle column must be drawn in every row, or the stretch left a gap.
      EXPECT_NE(canvas.Rgb(width / 2, y), kPaper) << "row " << y << " of the box left undrawn";
    }
    // The corners: the top and bottom rows are the image's own.
    for (int x = 0; x < width; x += 7) {
      EXPECT_EQ(canvas.Rgb(x, 0), reference.Rgb(x, 0));
      EXPECT_EQ(canvas.Rgb(x, height - 1), reference.Rgb(x, natural - 1));
    }
    const std::vector<int> mark = mark_rows(canvas, height);
    // The same number of marked rows as at the natural height means the mark was neither stretched
    // nor repeated.
    ASSERT_EQ(mark.size(), natural_mark.size()) << "the mark drawn once, at its own height";
    // A centred mark has its first and last rows summing to height - 1. For height 30, mark rows
    // 12 to 17 give 29. A slack of 2 allows for odd splits.
    EXPECT_NEAR(mark.front() + mark.back(), height - 1, 2) << "the mark centred";
  }
}

}  // namespace
}  // namespace norvale
