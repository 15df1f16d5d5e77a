// The options panel that unfolds below the main window: the install folder on
// a button that opens the folder browser, and the free space of its drive.
// The folder on the button is the one the install uses.
#pragma once

#include <windows.h>

#include <string>

#include "som/som_manager.h"
#include "som/som_text.h"
#include "som/som_window.h"
#include "ui/folder_choice.h"
#include "ui/options_layout.h"
#include "ui/window_buttons.h"

namespace norvale {

constexpr UINT kPathButtonId = 5005;

class CConfigDlg : public CWindowImpl<CConfigDlg>, public CSomWndManager, public CMessageFilter {
 public:
  static const wchar_t* ClassName() { return L"VXNorvaleInstallerOptionsClass"; }

  CConfigDlg() = default;
  ~CConfigDlg() override { DestroyWindow(); }

  // Hidden, owned by the main window.
  HWND Create(HWND owner);

  // The folder on the path button.
  std::wstring GetFolder();
  // Recomputes the space line and the state; with validate an invalid folder
  // is reported in a message box and the state stays set, without it the
  // state is cleared again.
  void CheckFolder(bool validate);
  // The label and space line in the current language.
  void SetLanguage(const std::wstring& language, bool validate);
  int state() const { return state_; }
  // The client height the panel needs for its texts at their present size:
  // its designed height, or more for larger texts.
  int WantedHeight();
  // Makes the panel that height, its width kept.
  void FitHeight();
  // The keyboard comes here from the main window's Tab order, onto the
  // folder button; whether it is here now.
  void FocusFolderButton() { TakeKeyboard(&path_button_); }
  bool HasKeyboard() const { return m_hWnd && GetFocus() == m_hWnd; }

  // A folder picked in the browser: checked, taken when valid, every refusal
  // shown in a message box. Returns the message key of a refusal, or null.
  const wchar_t* TakeChosenFolder(const std::wstring& path);

  bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam,
                            LRESULT& result) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void PaintBackground(HDC hdc, const RECT* rect) override;

  const CSomTextWnd& space_line() const { return space_line_; }
  const CPathButton& path_button() const { return path_button_; }

 private:
  void OnCreate();
  void Layout();
  OptionsPanelPlan Plan() const;
  void SetFolder(const std::wstring& folder);
  // Rebuilds the space line for the folder's drive; false when its figures
  // cannot be read. *too_small tells whether the drive lacks room.
  bool RebuildSpaceLine(bool* too_small);
  void BrowseForFolder();
  // A message box owned by the main window while this window is disabled.
  void ShowRefusal(const wchar_t* key);

  CSomTextWnd label_;
  CSomTextWnd space_line_;
  int state_ = kFolderValid;
  std::wstring folder_;
  HWND tooltip_ = nullptr;
  CPathButton path_button_;
};

}  // namespace norvale
