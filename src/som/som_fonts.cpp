// Font table of the toolkit.
#include "som/som_fonts.h"

#include "som/som_gdi.h"
#include "som/som_scale.h"

namespace norvale {
namespace {

// Weight of the stock GUI font as GDI reports it; when GetObjectW fails or reports a weight of 0,
// FW_NORMAL is used instead.
int DefaultGuiWeight() {
  LOGFONTW font = {};
  if (GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(font), &font) && font.lfWeight > 0)
    return font.lfWeight;
  return FW_NORMAL;
}

// The user's text size is 100 to 225 %; anything else is read as the nearest end.
int ValidTextScale(int percent) { return percent < 100 ? 100 : percent > 225 ? 225 : percent; }

}  // namespace

BYTE SmoothFontQuality() {
  UINT type = 0;
  if (SystemParametersInfoW(SPI_GETFONTSMOOTHINGTYPE, 0, &type, 0) &&
      type == FE_FONTSMOOTHINGCLEARTYPE)
    return CLEARTYPE_QUALITY;
  return ANTIALIASED_QUALITY;
}

CSomFontTable::CSomFontTable(const wchar_t* face, int dpi, int percent)
    : face_(face ? face : L""), dpi_(dpi > 0 ? dpi : kBaseDpi), percent_(ValidTextScale(percent)) {
  CreateAll();
}

CSomFontTable::~CSomFontTable() { DeleteAll(); }

int CSomFontTable::EntryHeight(int number) {
  // Entries come in pairs of one height, the odd number normal and the even number bold (see
  // EntryWeight): 3 and 4 are both 14 px.
  static const int heights[kCount] = {12, 12, 14, 14, 16, 16, 18, 18, 24, 24};
  return number >= 1 && number <= kCount ? heights[number - 1] : 0;
}

int CSomFontTable::EntryWeight(int number) {
  if (number < 1 || number > kCount) return 0;
  // Entry 1 follows the system's GUI font weight instead of a fixed FW_NORMAL; 3, 5, 7 and 9 are
  // normal, and every even entry is bold.
  if (number == 1) return DefaultGuiWeight();
  return number % 2 == 0 ? FW_BOLD : FW_NORMAL;
}

int CSomFontTable::EntryPixelHeight(int number, int dpi, int percent) {
  if (dpi <= 0) dpi = kBaseDpi;
  // MulDiv multiplies then divides with rounding: entry 9 (24 px) at kBaseDpi and 150 % gives 24 *
  // 150 / 100 = 36, and at twice kBaseDpi and 100 % gives 48.
  return MulDiv(EntryHeight(number), dpi * ValidTextScale(percent), kBaseDpi * 100);
}

void CSomFontTable::CreateAll() {
  for (int n = 1; n <= kCount; ++n) {
    LOGFONTW font = {};
    // A negative lfHeight asks GDI for that character height rather than that cell height.
    font.lfHeight = -EntryPixelHeight(n, dpi_, percent_);
    font.lfWeight = EntryWeight(n);
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = SmoothFontQuality();
    // lstrcpynW cuts a face longer than LF_FACESIZE - 1 characters and always ends it with a
    // terminator.
    lstrcpynW(font.lfFaceName, face_.c_str(), LF_FACESIZE);
    // CreateFontIndirectW may return null; Get then hands out null for that entry, and DeleteAll
    // skips it.
    fonts_[n - 1] = CreateFontIndirectW(&font);
  }
}

void CSomFontTable::DeleteAll() {
  for (HFONT& font : fonts_) {
    if (font) DeleteObject(font);
    // Setting the handle to null lets DeleteAll run again (a setter, then the destructor) without
    // deleting a handle twice.
    font = nullptr;
  }
}

void CSomFontTable::SetFaceName(const wchar_t* face) {
  face_ = face ? face : L"";
  // Unlike SetDpi and SetTextScale, the fonts are rebuilt even when the face is unchanged.
  DeleteAll();
  CreateAll();
}

void CSomFontTable::SetDpi(int dpi) {
  dpi = dpi > 0 ? dpi : kBaseDpi;
  // The DPI is normalised before the comparison, so any value of 0 or less counts as kBaseDpi and
  // causes no rebuild when the table is already at kBaseDpi.
  if (dpi == dpi_) return;
  dpi_ = dpi;
  DeleteAll();
  CreateAll();
}

void CSomFontTable::SetTextScale(int percent) {
  percent = ValidTextScale(percent);
  if (percent == percent_) return;
  percent_ = percent;
  DeleteAll();
  CreateAll();
}

HFONT CSomFontTable::Get(int number) const {
  return number >= 1 && number <= kCount ? fonts_[number - 1] : nullptr;
}

SIZE MeasureText(HFONT font, const std::wstring& text) {
  SIZE size = {};
  HDC dc = SharedMemoryDC();
  // A null font is measured in the stock GUI font; SelectedObject puts the context's previous font
  // back when the function returns.
  SelectedObject selected(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
  // When measuring fails, the result is 0 x 0 rather than a partly filled size.
  if (!GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size)) size = {};
  return size;
}

}  // namespace norvale
