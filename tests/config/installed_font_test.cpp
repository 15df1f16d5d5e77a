// Font faces the system has, through GDI on a real display: the preference
// lists of the shipped languages find faces that draw their scripts.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "common/unique_handle.h"
#include "common/wstr.h"
#include "config/installed_font.h"
#include "config/installer_config.h"
#include "config/installer_exe.h"

namespace norvale {
namespace {

// Whether the face has a glyph for every character of the text.
bool FaceDraws(const std::wstring& face, const std::wstring& text) {
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return false;
  UniqueGdiObject font(CreateFontW(-16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                   OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0,
                                   face.c_str()));
  HGDIOBJ old = SelectObject(screen, font.get());
  std::wstring glyphs(text.size(), L'\0');
  DWORD done = GetGlyphIndicesW(screen, text.c_str(), static_cast<int>(text.size()),
                                reinterpret_cast<WORD*>(&glyphs[0]), GGI_MARK_NONEXISTING_GLYPHS);
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  if (done != text.size()) return false;
  for (wchar_t g : glyphs)
    if (g == 0xFFFF) return false;
  return true;
}

TEST(InstalledFontTest, FirstInstalledFaceOfTheListElseSystem) {
  const std::wstring too_long(32, L'T');  // one more than a LOGFONT holds
  struct Case {
    std::wstring list;
    std::wstring face;
  };
  const Case cases[] = {
      {L"No Such Face Anywhere,Nor This One", L"System"},
      {L"", L"System"},
      {L",,DejaVu Sans", L"DejaVu Sans"},  // empty pieces are skipped
      {L"No Such Face,DejaVu Sans,WenQuanYi Zen Hei", L"DejaVu Sans"},
      {too_long + L",DejaVu Sans", L"DejaVu Sans"},  // a face GDI cannot name is skipped
      {L"WenQuanYi Zen Hei,DejaVu Sans", L"WenQuanYi Zen Hei"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PickInstalledFont(c.list), c.face) << WideToUtf8(c.list);
}

// Each shipped language's list yields a face that draws a sample of its script
// (the test prefix maps the configured Windows faces to the host's fonts).
TEST(InstalledFontTest, ShippedLanguagesGetAFaceForTheirScript) {
  UniqueModule installer = OpenInstallerExe();
  ASSERT_TRUE(installer.valid());
  ASSERT_TRUE(Config().Load(installer.get()));
  struct Case {
    const wchar_t* language;
    std::wstring sample;
  };
  const Case cases[] = {
      {L"en", L"Install"},
      {L"zh-CN", L"\u5b89\u88c5\u7a0b\u5e8f"},    // simplified Chinese
      {L"zh-TW", L"\u5b89\u88dd\u7a0b\u5f0f"},    // traditional Chinese
      {L"ru", L"\u0423\u0441\u0442\u0430\u043d\u043e\u0432\u043a\u0430"},
      {L"vi", L"C\u00e0i \u0111\u1eb7t"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Config().SelectLanguage(c.language)) << WideToUtf8(c.language);
    const std::wstring face = PickInstalledFont(Config().GetText(L"font"));
    EXPECT_NE(face, L"System") << WideToUtf8(c.language);
    EXPECT_TRUE(FaceDraws(face, c.sample)) << WideToUtf8(c.language) << ": " << WideToUtf8(face);
  }
}

}  // namespace
}  // namespace norvale
