// The toolkit's font table: ten fonts, numbered 1 to 10 as the markup's font
// tag counts them, all in one face.
#pragma once

#include <windows.h>

#include <string>

namespace norvale {

class CSomFontTable {
 public:
  static constexpr int kCount = 10;

  // The fonts are made for `dpi` (see SetDpi) and the text size `percent`
  // (see SetTextScale).
  explicit CSomFontTable(const wchar_t* face, int dpi = 96, int percent = 100);
  ~CSomFontTable();
  CSomFontTable(const CSomFontTable&) = delete;
  CSomFontTable& operator=(const CSomFontTable&) = delete;

  // Deletes all ten fonts and makes them again in the new face.
  void SetFaceName(const wchar_t* face);
  const std::wstring& face() const { return face_; }
  // Makes the fonts again at the heights for `dpi`, so that text is laid out
  // at that size rather than drawn small and stretched.
  void SetDpi(int dpi);
  int dpi() const { return dpi_; }
  // Makes the fonts again `percent` of their size (100 to 225: the user's
  // text size), on top of the DPI: texts grow, the skin's pictures do not.
  void SetTextScale(int percent);
  int text_scale() const { return percent_; }
  // Entry 1 to 10; null for any other number.
  HFONT Get(int number) const;

  // Height in pixels at 96 DPI and weight of an entry (1 to 10).
  static int EntryHeight(int number);
  static int EntryWeight(int number);
  // The pixel height an entry is made at for `dpi` and text size `percent`.
  static int EntryPixelHeight(int number, int dpi, int percent);

 private:
  void CreateAll();
  void DeleteAll();

  std::wstring face_;
  int dpi_ = 96;
  int percent_ = 100;
  HFONT fonts_[kCount] = {};
};

// The quality the fonts are made with: ClearType where the system smooths
// with it, grey anti-aliasing otherwise, so glyphs never have two colours.
BYTE SmoothFontQuality();

// Width and height of text in a font, measured in the shared memory context.
SIZE MeasureText(HFONT font, const std::wstring& text);

}  // namespace norvale
