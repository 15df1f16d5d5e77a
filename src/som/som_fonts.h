// The toolkit's font table: ten fonts, numbered 1 to 10 as the markup's font
// tag counts them, all in one face.
#pragma once

#include <windows.h>

#include <string>

namespace norvale {

class CSomFontTable {
 public:
  static constexpr int kCount = 10;

  explicit CSomFontTable(const wchar_t* face);
  ~CSomFontTable();
  CSomFontTable(const CSomFontTable&) = delete;
  CSomFontTable& operator=(const CSomFontTable&) = delete;

  // Deletes all ten fonts and makes them again in the new face.
  void SetFaceName(const wchar_t* face);
  const std::wstring& face() const { return face_; }
  // Entry 1 to 10; null for any other number.
  HFONT Get(int number) const;

  // Height in pixels and weight of an entry (1 to 10).
  static int EntryHeight(int number);
  static int EntryWeight(int number);

 private:
  void CreateAll();
  void DeleteAll();

  std::wstring face_;
  HFONT fonts_[kCount] = {};
};

// The quality the fonts are made with: ClearType where the system smooths
// with it, grey anti-aliasing otherwise, so glyphs never have two colours.
BYTE SmoothFontQuality();

// Width and height of text in a font, measured in the shared memory context.
SIZE MeasureText(HFONT font, const std::wstring& text);

}  // namespace norvale
