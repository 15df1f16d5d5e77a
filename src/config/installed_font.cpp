// Font faces looked up through GDI's font enumeration on the screen.
#include "config/installed_font.h"

#include <windows.h>

#include <cwchar>

#include "common/wstr.h"

namespace norvale {
namespace {

constexpr wchar_t kFallbackFace[] = L"System";

int CALLBACK NoteRealFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM found) {
  // GDI may answer a request it cannot meet with its stock "System" font.
  if (_wcsicmp(font->lfFaceName, kFallbackFace) == 0) return 1;
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

}  // namespace

bool IsFontInstalled(const std::wstring& face) {
  if (face.empty() || face.size() >= LF_FACESIZE) return false;
  LOGFONTW wanted = {};
  wanted.lfCharSet = DEFAULT_CHARSET;
  wanted.lfPitchAndFamily = 0;
  wcsncpy(wanted.lfFaceName, face.c_str(), LF_FACESIZE - 1);
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return false;
  bool found = false;
  EnumFontFamiliesExW(screen, &wanted, &NoteRealFace, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, screen);
  return found;
}

std::wstring PickInstalledFont(const std::wstring& faces) {
  for (const std::wstring& face : Split(faces, L',')) {
    if (!face.empty() && IsFontInstalled(face)) return face;
  }
  return kFallbackFace;
}

}  // namespace norvale
