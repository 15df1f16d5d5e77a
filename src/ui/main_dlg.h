// The interactive installer's window: banner, install (or update) button,
// licence and user-experience lines, language menu, the options panel below
// it and, once the install runs, its progress. It starts the install
// procedure, shows its progress and ends the message loop when it is over.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <string>

#include "som/progress_bar.h"
#include "som/shadow.h"
#include "som/som_controls.h"
#include "som/som_manager.h"
#include "som/som_text.h"
#include "som/som_window.h"
#include "ui/background_finish.h"
#include "ui/config_dlg.h"
#include "ui/main_rows.h"
#include "ui/window_buttons.h"

namespace norvale {

// Element and command ids of the main window.
enum MainCommand : UINT {
  kCloseCommand = 8,
  kInstallCommand = 5000,
  kOptionsCommand = 5001,
  kLicenceBoxCommand = 5002,
  kLicenceLinkCommand = 5006,
  kPrivacyLinkCommand = 5007,
  kLanguageCommand = 5008,
  kExperienceBoxCommand = 5009,
  kExperienceLinkCommand = 5010,
  kLanguageItemFirst = 10000,
};
constexpr UINT_PTR kEndOfInstallTimer = 1001;
constexpr int kMainWidth = 552;
constexpr int kMainHeight = 434;
constexpr int kInstallingHeight = 366;
constexpr int kOptionsButtonWidth = 80;
constexpr int kOptionsButtonHeight = 22;

class CMainDlg : public CWindowImpl<CMainDlg>, public CSomWndManager, public CMessageFilter {
 public:
  static const wchar_t* ClassName() { return L"VXNorvaleInstallerClass"; }
  static UINT ClassStyle() { return 0; }

  CMainDlg() = default;
  ~CMainDlg() override { DestroyWindow(); }

  HWND Create();
  // Every text in the current language; validate makes the options window
  // report an invalid folder.
  void ApplyTexts(const std::wstring& language, bool validate);
  // Reports a nonzero code, destroys the window and ends the message loop with 0.
  void End(int report_code);
  // Whether End ran: the window is gone and the message loop told to stop.
  bool ended() const { return ended_; }
  // 0, or 333 when the install procedure could not be made.
  int exit_code() const { return exit_code_; }
  // Makes the drop shadow once the first frame is painted (building its
  // layer before would hold that frame back); shown when the window is.
  void MakeShadow();

  bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam,
                            LRESULT& result) override;
  // Tab between this window and the unfolded options panel, and Esc in the panel.
  BOOL PreTranslateMessage(MSG* msg) override;
  void PaintBackground(HDC hdc, const RECT* rect) override;

 private:
  void OnCreate();
  void CreateElements();
  // Names screen readers give to elements that show no words of their own.
  void NameForReaders();
  // Alt+letter for the install and options buttons and the two boxes, from
  // the texts of the window's language (after the texts are set).
  void ApplyAccessKeys();
  // The refusals before the window is shown; false when the window ended.
  bool RunStartupChecks();
  void Layout();
  // Wraps the texts that can wrap at the window's width and makes the window
  // as tall as its view plus what its larger texts need.
  void FitTexts();
  // The user's text size changed: every text measured and laid out again.
  void OnSettingChange();
  MainRows Rows() const;
  void OnCommand(UINT id);
  void OnInstallRequest();
  void OnProgress(LPARAM progress);
  void OnEndOfInstall();
  // The caption says the install is done while the window finishes.
  void ShowFinished();
  // The finish step is over: the window ends with 0.
  void OnFinished();
  void ToggleOptions();
  // The options button's expanded or collapsed state and the panel's name.
  void ShowOptionsState();
  // Moved to a screen of another DPI (or the user changed it): fonts, images,
  // sizes and places are made again for `dpi`, the window takes the place
  // Windows suggests at its own size for that DPI.
  void OnDpiChanged(int dpi, const RECT* suggested);
  void OnEscape();
  void ShowLanguageMenu();
  void OnLanguageChosen(size_t index);
  void FollowWithShadow();
  void PlaceOptionsWindow();
  CSomBitmap* BannerFor(UINT id);
  void Refuse(const wchar_t* key, int code);

  CConfigDlg options_;
  bool installing_ = false;
  bool ended_ = false;
  int exit_code_ = 0;

  CSomWndTipImpl<CSomButton3> close_button_;
  CSomButton4 language_button_;
  CSomTextWnd language_name_;
  CSomImageWnd globe_;
  CSomButton4 install_button_;
  CIconButton options_button_;
  CLFCheckBox licence_box_;
  CLFCheckBox experience_box_;
  C2LayerProgressBar progress_;
  CSomTextWnd licence_line_;
  CSomTextWnd experience_line_;
  CSomTextWnd caption_;

  CShadow shadow_;
  CSomBitmap* banner_ = nullptr;
  std::map<UINT, std::unique_ptr<CSomBitmap>> banners_;
  // Last, so that it is gone (its thread ended) before anything else goes.
  CBackgroundFinish finish_;
};

// Creates the main window, shows it with `show` and runs the thread's message
// loop until the window ends it; returns the loop's exit value (0), or 333
// when the install procedure could not be made.
int RunMainWindow(int show);
// True once an interactive install finished with 0: only then does the
// referral link open (a refused check or a plain close also end with 0).
bool InteractiveInstallFinished();

}  // namespace norvale
