// Where the main window's elements are, from its layout, for tests that
// drive Installer.exe's window with real input and read its pixels.
#pragma once

#include <windows.h>

#include "ui/window_driver.h"

namespace norvale::test {

// The window classes of Installer.exe's main window, its options panel and
// the main window's drop shadow.
inline constexpr wchar_t kMainClass[] = L"VXNorvaleInstallerClass";
inline constexpr wchar_t kOptionsClass[] = L"VXNorvaleInstallerOptionsClass";
inline constexpr wchar_t kShadowClass[] = L"VXNorvaleInstallerShadowClass";

// Through the middle of the licence box's row (below the install button).
constexpr int kLicenceRowY = 36 + 328 + 8;

inline int ClientHeight(HWND window) {
  RECT client = {};
  GetClientRect(window, &client);
  return client.bottom;
}

// The licence box is the first thing left of centre on its row that is not
// background; -1 when there is none.
inline int LicenceBoxX(HWND main) {
  const COLORREF background = ClientPixel(main, 12, kLicenceRowY);
  for (int x = 12; x < 276; ++x) {
    if (ClientPixel(main, x, kLicenceRowY) != background) return x + 8;
  }
  return -1;
}

}  // namespace norvale::test
