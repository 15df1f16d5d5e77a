// The toolkit's font table: ten fonts, numbered 1 to 10 as the markup's font
// tag counts them, all in one face.
#pragma once

#include <windows.h>

#include <string>

namespace norvale {

class CSomFontTable {
 public:
  static constexpr int kCount = 10;

  // The fonts are made for `dpi` (see SetDpi).
  explicit CSomFontTable(const wchar_t* face, int dpi = 96);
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
  // Entry 1 to 10; null for any other number.
  HFONT Get(int number) const;

  // Height in pixels at 96 DPI and weight of an entry (1 to 10).
  static int EntryHeight(int number);
  static int EntryWeight(int number);

 private:
  void CreateAll();
  void DeleteAll();

  std::wstring face_;
  int dpi_ = 96;
  HFONT fonts_[kCount] = {};
};

// The quality the fonts are made with: ClearType where the system smooths
// with it, grey anti-aliasing otherwise, so glyphs never have two colours.
BYTE SmoothFontQuality();

// Width and height of text in a font, measured in the shared memory context.
SIZE MeasureText(HFONT font, const std::wstring& text);

}  // namespace norvale
