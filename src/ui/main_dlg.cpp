// The main window: creation with the pre-install checks, commands, the
// install request, progress and the end of the run.
#include "ui/main_dlg.h"

#include <oleacc.h>

#include <string>
#include <vector>

#include "common/os_facts.h"
#include "common/reg_key.h"
#include "common/result_codes.h"
#include "common/run_flags.h"
#include "config/installer_config.h"
#include "install/checks/os_capability.h"
#include "install/checks/pending_reboot.h"
#include "install/checks/release_self_protection.h"
#include "install/checks/version_check.h"
#include "install/files/folder_access.h"
#include "install/files/install_folder_guard.h"
#include "install/files/work_folder.h"
#include "install/procedure/finish_install.h"
#include "install/procedure/install_proc.h"
#include "report/browser_launch.h"
#include "som/som_scale.h"
#include "som/som_skin.h"
#include "som/system_texts.h"
#include "ui/language_switch.h"
#include "ui/message_box.h"
#include "ui/reader_names.h"
#include "ui/window_colours.h"
#include "ui/window_install_host.h"
#include "ui/window_keys.h"
#include "ui/window_placement.h"
#include "som/window_dpi.h"

namespace norvale {
namespace {
// Set once an interactive install finished with 0 (the referral link follows).
bool g_install_finished = false;
}  // namespace

namespace {

constexpr COLORREF kWhite = kTitleBandText;
constexpr COLORREF kOptionsTextColour = kFooterLinkText;
constexpr COLORREF kCaptionColour = kCaptionText;
constexpr int kInstallButtonWidth = 206;
constexpr int kInstallButtonHeight = 36;
constexpr int kWindowIconResource = 128;
// WM_DPICHANGED, which the toolchain's headers may lack.
constexpr UINT WM_DPICHANGED_MESSAGE = 0x02E0;
constexpr DWORD kMainStyle = WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_SYSMENU;
constexpr DWORD kMainExStyle = WS_EX_APPWINDOW | WS_EX_CONTROLPARENT | WS_EX_WINDOWEDGE;
const wchar_t kExperienceKey[] = L"SOFTWARE\\NorvaleVantaSecurity\\Experience";

void WriteUserExperience(bool joined) {
  RegKey key;
  if (key.Create(HKEY_LOCAL_MACHINE, kExperienceKey, KEY_SET_VALUE) == ERROR_SUCCESS)
    key.WriteDword(L"UserExperience", joined ? 1 : 0);
}

void SetWindowIcons(HWND window) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  auto icon = [instance](int metric_x, int metric_y) {
    return static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kWindowIconResource),
                                         IMAGE_ICON, GetSystemMetrics(metric_x),
                                         GetSystemMetrics(metric_y), LR_SHARED));
  };
  SendMessageW(window, WM_SETICON, ICON_BIG,
               reinterpret_cast<LPARAM>(icon(SM_CXICON, SM_CYICON)));
  SendMessageW(window, WM_SETICON, ICON_SMALL,
               reinterpret_cast<LPARAM>(icon(SM_CXSMICON, SM_CYSMICON)));
}

// The message a work-folder failure of the install procedure shows.
const wchar_t* WorkFolderMessage(int code) {
  switch (code) {
    case kResultNotInternalDisk:
      return L"ERROR_TEMPNOUDISK";
    case kResultNoDiskSpace:
      return L"ERROR_TEMPNODISKSPACE";
    case kResultFolderNotWritable:
      return L"ERROR_TEMPUNWRITEABLE";
    default:
      return L"ERROR_TEMPNOTAVAILABLE";
  }
}

}  // namespace

HWND CMainDlg::Create() {
  RECT rect = {0, 0, Px(kMainWidth), Px(kMainHeight)};
  return CWindowImpl<CMainDlg>::Create(nullptr, rect, L"", kMainStyle, kMainExStyle);
}

void CMainDlg::End(int report_code) {
  if (ended_) return;
  ended_ = true;
  if (report_code != kResultOk) ReportResult(report_code);
  DestroyWindow();
  PostQuitMessage(0);
}

void CMainDlg::Refuse(const wchar_t* key, int code) {
  ShowConfigMessage(m_hWnd, key);
  End(code);
}

void CMainDlg::CreateElements() {
  const InstallerConfig& config = Config();
  CSomSkin& skin = Skin();
  const uint32_t shown = kSomVisible | kSomAutoSize;

  close_button_.SetFaceImage(&skin.close_button);
  close_button_.Create(this, 0, 0, 0, 0, 0, 0, kCloseCommand, shown);
  if (!config.language_forced) {
    language_button_.set_background(&skin.language_button);
    language_button_.Create(this, 0, 0, 0, 0, 0, 0, kLanguageCommand, shown);
    language_button_.SetText(L"");
    language_name_.set_default_font(1);
    language_name_.SetDefaultColor(kWhite);
    language_name_.SetText(ActiveLanguageName().c_str());
    language_name_.Create(this, 0, 0, 0, 0, 0, 0, 0, shown);
  }
  // Beside the language name only: alone it would name nothing.
  globe_.Create(this, 0, 0, Px(400), Px(12), Px(18), Px(18), 0,
                config.language_forced ? 0u : static_cast<uint32_t>(kSomVisible));
  globe_.SetImage(&skin.globe, 0);

  install_button_.set_background(&skin.install_button);
  install_button_.set_text_colour(kWhite);
  install_button_.set_bold(true);
  install_button_.Create(this, 0, 0, 0, 0, Px(kInstallButtonWidth), Px(kInstallButtonHeight),
                         kInstallCommand, kSomVisible);
  install_button_.SetText(config.GetText(L"install").c_str());

  options_button_.set_text_colour(kOptionsTextColour);
  options_button_.Create(this, 0, 0, 0, 0, Px(kOptionsButtonWidth), Px(kOptionsButtonHeight),
                         kOptionsCommand, shown);
  options_button_.SetIcon(&skin.panel_closed_arrow, 0, false);
  options_button_.SetText(config.GetText(L"custom").c_str());

  licence_box_.Create(this, 0, 0, 0, 0, 0, 0, kLicenceBoxCommand, shown);
  experience_box_.Create(this, 0, 0, 0, 0, 0, 0, kExperienceBoxCommand, shown);
  // A check set before creation would be cleared by it.
  licence_box_.SetCheck(true);
  experience_box_.SetCheck(true);

  progress_.Create(this, m_hWnd, kSkinProgressTrack, kSkinProgressFill);

  licence_line_.set_default_font(1);
  licence_line_.SetTextFormat(config.GetText(L"check").c_str(), kLicenceLinkCommand,
                              kPrivacyLinkCommand);
  licence_line_.Create(this, 0, 0, 0, 0, 0, 0, 0, shown);
  experience_line_.set_default_font(1);
  experience_line_.SetTextFormat(config.GetText(L"configcheck").c_str(), kExperienceLinkCommand);
  experience_line_.Create(this, 0, 0, 0, 0, 0, 0, 0, shown);
  caption_.set_default_font(6);
  caption_.SetDefaultColor(kCaptionColour);
  caption_.SetText(config.GetText(L"intstalling_text").c_str());
  caption_.Create(this, 0, 0, 0, 0, 0, 0, 0, kSomAutoSize);

  // Reading order, top right first, then the rows, then the window's own
  // buttons; the install button is where Enter acts first.
  SetTabOrder({&language_button_, &licence_box_, &licence_line_, &experience_box_,
               &experience_line_, &options_button_, &install_button_, &close_button_});
  SetFocusElement(&install_button_);
  // Enter installs from the check boxes too, as a dialog's default button.
  SetDefaultElement(&install_button_);
  // The language control is the globe, the name and the chevron together.
  AddFocusCompanion(&language_button_, &language_name_);
  AddFocusCompanion(&language_button_, &globe_);
  NameForReaders();
}

void CMainDlg::NameForReaders() {
  progress_.reader_element().SetAccessName(
      ProgressReaderName(caption_.AccessItem(0).name, Config().GetText(L"title")).c_str());
  // In the window's language; the system's word where none is configured.
  const std::wstring close = Config().GetText(L"close");
  close_button_.SetAccessName(close.empty() ? SystemCloseText(m_hWnd).c_str() : close.c_str());
  globe_.SetAccessName(LabelWords(Config().GetText(L"lang_text")).c_str());
  // The language button shows only a picture; the label and name beside it
  // say what it changes, and that it opens a menu.
  language_button_.SetAccessName(
      LabelledName(Config().GetText(L"lang_text"), ActiveLanguageName()).c_str());
  language_button_.SetAccessStates(STATE_SYSTEM_HASPOPUP);
  ShowOptionsState();
  // Each box's words stand beside it in a line of their own.
  licence_box_.SetAccessName(licence_line_.AccessItem(0).name.c_str());
  experience_box_.SetAccessName(experience_line_.AccessItem(0).name.c_str());
  licence_line_.set_words_read_elsewhere(true);
  experience_line_.set_words_read_elsewhere(true);
}

void CMainDlg::OnEscape() {
  const bool options_shown = options_.m_hWnd && IsWindowVisible(options_.m_hWnd);
  const bool close_available = close_button_.IsVisible() && close_button_.IsEnabled();
  switch (DecideMainEscape(options_shown, close_available)) {
    case EscapeAction::kCloseOptions:
      ToggleOptions();
      break;
    case EscapeAction::kClose:
      OnCommand(kCloseCommand);
      break;
    case EscapeAction::kNothing:
      break;
  }
}

void CMainDlg::OnCreate() {
  if (CMessageLoop* loop = CMessageLoop::ForThisThread()) loop->AddMessageFilter(this);
  SetWindowIcons(m_hWnd);
  SetWindowTextW(m_hWnd, Config().GetText(L"title").c_str());
  banner_ = nullptr;
  installing_ = false;
  SetMessageBoxOwner(m_hWnd);
  // The monitor the window opens on decides its size from the first draw,
  // the user's text size that of its texts.
  ApplySkinDpi(WindowDpi(m_hWnd));
  ApplySkinTextScale(CurrentOsFacts().TextScalePercent());

  CreateElements();
  banner_ = BannerFor(static_cast<UINT>(Config().GetTextInt(L"image")));
  SetWindowPos(m_hWnd, nullptr, 0, 0, Px(kMainWidth), Px(kMainHeight),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (!options_.m_hWnd) options_.Create(m_hWnd);

  SwitchLanguage(Config().language);
  if (!RunStartupChecks()) return;

  ApplyTexts(Config().language, false);
  CenterOnWorkArea(m_hWnd);
  Layout();
  FollowWithShadow();
}

bool CMainDlg::RunStartupChecks() {
  const InstallerConfig& config = Config();
  if (!IsSupportedWindows()) {
    Refuse(L"ERROR_NOSUPPORTWIN2K", kResultUnsupportedWindows);
    return false;
  }
  if (config.conflict.id != 0) {
    experience_box_.SetVisible(true);
    experience_line_.SetVisible(true);
    install_button_.SetText(config.GetText(L"install").c_str());
    Refuse(config.conflict.message_key.c_str(), config.conflict.exit_code);
    return false;
  }
  int code = kResultOk;
  const RunFlags& flags = ProcessRunFlags();
  CWindowInstallHost host;
  if (!CheckPendingReboot(host, flags.post, flags.post_wait, &code)) {
    End(code);
    return false;
  }
  if (!CheckInstalledVersion()) {
    Refuse(L"ERROR_NEWER_VERSION_INSTALLED", kResultNewerInstalled);
    return false;
  }
  if (config.cleaner.id != 0) {
    Refuse(config.cleaner.message_key.c_str(), config.cleaner.exit_code);
    return false;
  }
  CInstallProc* proc = GetInstallProc();
  if (proc == nullptr) {
    exit_code_ = kResultNoInstallProc;
    End(kResultNoInstallProc);
    return false;
  }
  code = proc->result_code();
  if (code != kResultOk) {
    Refuse(WorkFolderMessage(code), code);
    return false;
  }
  return true;
}

void CMainDlg::ApplyTexts(const std::wstring& language, bool validate) {
  const InstallerConfig& config = Config();
  if (!config.language_forced) {
    language_name_.SetText(L"");
    language_name_.set_default_font(1);
    language_name_.SetText(ActiveLanguageName().c_str());
    language_name_.SetDefaultColor(kWhite);
  }
  install_button_.SetText(config.GetText(L"install").c_str());
  options_button_.SetText(L"");
  options_button_.SetText(config.GetText(L"custom").c_str());
  options_button_.set_text_colour(kOptionsTextColour);

  // Emptied first: the same text in a new face must be measured again.
  for (CSomTextWnd* line : {&licence_line_, &caption_, &experience_line_}) line->SetText(L"");
  licence_line_.set_default_font(1);
  licence_line_.SetTextFormat(config.GetText(L"check").c_str(), kLicenceLinkCommand,
                              kPrivacyLinkCommand);
  caption_.set_default_font(6);
  caption_.SetText(config.GetText(L"intstalling_text").c_str());
  caption_.SetDefaultColor(kCaptionColour);
  experience_line_.set_default_font(1);
  experience_line_.SetTextFormat(config.GetText(L"configcheck").c_str(), kExperienceLinkCommand);

  if (config.previous_installation) {
    install_button_.SetText(config.GetText(L"update").c_str());
    for (CSomWnd* element : std::initializer_list<CSomWnd*>{
             &options_button_, &experience_box_, &caption_, &experience_line_,
             &language_button_, &globe_, &language_name_})
      element->SetVisible(false);
  } else {
    install_button_.SetText(config.GetText(L"install").c_str());
    // The consent the report carries: what the box shows, also after a
    // language change that follows the user's opt-out.
    WriteUserExperience(experience_box_.GetCheck());
  }

  ApplyAccessKeys();
  // Larger for a larger text size, from its designed size up.
  install_button_.FitText(Px(kInstallButtonWidth), Px(kInstallButtonHeight));

  banner_ = BannerFor(static_cast<UINT>(config.GetTextInt(L"image")));
  if (options_.m_hWnd) {
    options_.SetLanguage(language, validate);
    options_.FitHeight();
  }
  NameForReaders();
  Layout();
  RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CMainDlg::OnCommand(UINT id) {
  const InstallerConfig& config = Config();
  switch (id) {
    case kCloseCommand:
      End(kResultOk);
      break;
    case kInstallCommand:
      OnInstallRequest();
      break;
    case kOptionsCommand:
      ToggleOptions();
      break;
    case kLicenceBoxCommand:
      // Nothing is installed before the licence is accepted.
      install_button_.Enable(licence_box_.GetCheck());
      break;
    case kLicenceLinkCommand:
      OpenUrlInBrowser(config.GetText(L"license_link"));
      break;
    case kPrivacyLinkCommand:
      OpenUrlInBrowser(config.GetText(L"privacy_link"));
      break;
    case kLanguageCommand:
      if (!config.language_forced) ShowLanguageMenu();
      break;
    case kExperienceBoxCommand:
      WriteUserExperience(experience_box_.GetCheck());
      break;
    case kExperienceLinkCommand:
      OpenUrlInBrowser(config.GetText(L"user_link"));
      break;
    default:
      if (id >= kLanguageItemFirst) OnLanguageChosen(id - kLanguageItemFirst);
      break;
  }
}

void CMainDlg::OnInstallRequest() {
  InstallerConfig& config = Config();
  // The licence box guards the button; a click that reaches here regardless
  // must not install either.
  if (!licence_box_.GetCheck()) return;
  options_.CheckFolder(true);
  if (options_.state() != kFolderValid) {
    if (config.previous_installation) {
      End(kResultOk);
    } else if (options_.m_hWnd && !IsWindowVisible(options_.m_hWnd)) {
      ::PostMessageW(m_hWnd, WM_COMMAND, kOptionsCommand, 0);
    }
    return;
  }
  if (config.previous_installation) {
    ShowWindow(m_hWnd, SW_HIDE);
    if (!ReleaseSelfProtection(config.install_folder)) {
      End(kResultSelfProtection);
      return;
    }
    ShowWindow(m_hWnd, SW_SHOWDEFAULT);
    FollowWithShadow();
    RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  } else {
    config.SetInstallFolder(options_.GetFolder(), false);
  }
  // A link on the folder's path or a folder someone else filled: another
  // folder may be chosen; an update's folder is fixed, so the run ends.
  if (!CheckInstallFolder(config.install_folder)) {
    ShowConfigMessage(m_hWnd, L"ERROR_UNSAFEFOLDER");
    if (config.previous_installation) End(kResultUnsafeInstallFolder);
    return;
  }
  std::vector<std::wstring> made;
  if (!CreateProtectedFolderTree(config.install_folder, &made) ||
      !IsFolderWriteable(config.install_folder)) {
    RemoveMadeFolders(&made);
    ShowConfigMessage(m_hWnd, L"ERROR_NOTWRITEABLE");
    return;
  }
  installing_ = true;
  CInstallProc* proc = GetInstallProc();
  if (proc == nullptr || !proc->RequestInstall(m_hWnd, config.install_folder.c_str())) {
    // The worker is gone (or never made its window): nothing will ever
    // report progress, and nothing was installed.
    installing_ = false;
    exit_code_ = kResultNoInstallProc;
    End(kResultNoInstallProc);
    return;
  }
  ShowWindow(options_.m_hWnd, SW_HIDE);
  ShowOptionsState();
  // The new size first: shrinking repaints nothing by itself, and what is
  // drawn before it would be left in the rows the window no longer has.
  SetWindowPos(m_hWnd, nullptr, 0, 0, Px(kMainWidth), Px(kInstallingHeight),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  close_button_.Enable(false);
  for (CSomWnd* element : std::initializer_list<CSomWnd*>{
           &install_button_, &options_button_, &licence_box_, &licence_line_, &experience_box_,
           &experience_line_, &globe_, &language_name_, &language_button_})
    element->SetVisible(false);
  caption_.SetVisible(true);
  progress_.SetPosition(0, Px(270));
  progress_.SetVisible(true);
  // The focused install button is gone: a screen reader follows the focus
  // to the bar, hears what is being installed and then its percentage.
  SetFocusElement(&progress_.reader_element());
  Layout();
  RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  FollowWithShadow();
}

void CMainDlg::OnProgress(LPARAM progress) {
  const unsigned done = LOWORD(progress), goal = HIWORD(progress);
  if (goal == 0) return;
  progress_.SetPos(static_cast<unsigned>(static_cast<double>(done) / goal * 100.0));
  if (done != goal) return;
  // The outcome is recorded before the last progress is posted.
  CInstallProc* proc = GetInstallProc();
  if (proc != nullptr && proc->result_code() == kResultOk) ShowFinished();
  SetTimer(m_hWnd, kEndOfInstallTimer, 200, nullptr);
}

void CMainDlg::OnEndOfInstall() {
  KillTimer(m_hWnd, kEndOfInstallTimer);
  const int code = GetInstallProc()->result_code();
  if (code == kResultOk) {
    // The step waits for the product to get ready: off this thread, so the
    // window keeps answering (a screen reader reads the final text).
    if (finish_.Start(m_hWnd)) return;
    CWindowInstallHost host;
    FinishInstall(m_hWnd, host);
    OnFinished();
    return;
  }
  if (code == kResultFileMissing) ShowConfigMessage(m_hWnd, L"ERROR_TEMPNOFILE");
  // Every failed interactive install is reported as 110,
  // whatever its own code; the report endpoint counts on that.
  End(kResultFileMissing);
}

void CMainDlg::OnFinished() {
  finish_.Join();
  installing_ = false;
  close_button_.Enable(true);
  g_install_finished = true;
  End(kResultOk);
}

void CMainDlg::ShowFinished() {
  const std::wstring finished = Config().GetText(L"finished_text");
  if (finished.empty()) return;
  caption_.SetText(finished.c_str());
  Layout();
  RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  // The end is told as a screen reader hears a change: the focus moves to
  // the final text, which it reads at once.
  SetFocusElement(&caption_);
}

void CMainDlg::OnDpiChanged(int dpi, const RECT* suggested) {
  ApplySkinDpi(dpi);
  // The elements of a fixed size; the others size themselves from their
  // images and texts, measured again below.
  SetElementSize(&install_button_, Px(kInstallButtonWidth), Px(kInstallButtonHeight));
  SetElementSize(&options_button_, Px(kOptionsButtonWidth), Px(kOptionsButtonHeight));
  SetElementSize(&globe_, Px(18), Px(18));
  close_button_.SetFaceImage(&Skin().close_button);
  // Check boxes without words of their own: sized to the new images.
  licence_box_.SetText(L"");
  experience_box_.SetText(L"");
  progress_.FitImages();
  if (options_.m_hWnd)
    SetWindowPos(options_.m_hWnd, nullptr, 0, 0, Px(kMainWidth), Px(kOptionsPanelHeight),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The panel's texts are measured again in ApplyTexts, which fits its height.
  const RECT frame = suggested ? *suggested : RECT{};
  SetWindowPos(m_hWnd, nullptr, frame.left, frame.top, Px(kMainWidth),
               Px(installing_ ? kInstallingHeight : kMainHeight),
               (suggested ? 0 : SWP_NOMOVE) | SWP_NOZORDER | SWP_NOACTIVATE);
  if (installing_) {
    progress_.SetPosition(0, Px(270));
    Layout();
    RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  } else {
    // Every text measured again in the new fonts; lays out and repaints.
    ApplyTexts(Config().language, false);
  }
  FollowWithShadow();
}

void CMainDlg::OnSettingChange() {
  RefreshTextScaleFact();
  const int percent = CurrentOsFacts().TextScalePercent();
  if (percent == Skin().fonts.text_scale()) return;
  ApplySkinTextScale(percent);
  // Sized from their texts, from their designed size up.
  SetElementSize(&options_button_, Px(kOptionsButtonWidth), Px(kOptionsButtonHeight));
  if (installing_) {
    const std::wstring caption = caption_.source();
    caption_.SetText(L"");
    caption_.SetText(caption.c_str());
    Layout();
    RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  } else {
    ApplyTexts(Config().language, false);
  }
  FollowWithShadow();
}

void CMainDlg::ShowLanguageMenu() {
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  const std::wstring& current = Config().language;
  for (size_t i = 0;; ++i) {
    const std::wstring code = OfferedLanguageCode(i);
    if (code.empty()) break;
    UINT flags = MF_STRING | (code == current ? MF_CHECKED : 0);
    AppendMenuW(menu, flags, kLanguageItemFirst + i, OfferedLanguageName(i).c_str());
  }
  POINT corner = {language_button_.rect().right, language_button_.rect().bottom};
  ClientToScreen(m_hWnd, &corner);
  TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_RIGHTALIGN, corner.x, corner.y, 0, m_hWnd, nullptr);
  DestroyMenu(menu);
}

void CMainDlg::OnLanguageChosen(size_t index) {
  const std::wstring code = OfferedLanguageCode(index);
  if (code.empty() || !SwitchLanguage(code)) return;
  language_name_.set_default_font(1);
  ApplyTexts(code, true);
}

CSomBitmap* CMainDlg::BannerFor(UINT id) {
  if (id == 0) return nullptr;
  std::unique_ptr<CSomBitmap>& image = banners_[id];
  if (!image) image = std::make_unique<CSomBitmap>(id);
  return image.get();
}

void CMainDlg::MakeShadow() {
  if (!m_hWnd || shadow_.m_hWnd) return;
  shadow_.Create(m_hWnd);
  const bool shown = IsWindowVisible(m_hWnd) != FALSE;
  if (shown) FollowWithShadow();
  ShowWindow(shadow_.m_hWnd, shown ? SW_SHOWNOACTIVATE : SW_HIDE);
}

bool CMainDlg::ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam,
                                    LRESULT& result) {
  if (ProcessMessage(hwnd, msg, wparam, lparam, result) && msg != WM_DESTROY) return true;
  result = 0;
  switch (msg) {
    case WM_CREATE:
      OnCreate();
      return true;
    case WM_DESTROY:
      if (CMessageLoop* loop = CMessageLoop::ForThisThread()) loop->RemoveMessageFilter(this);
      if (MessageBoxOwner() == hwnd) SetMessageBoxOwner(nullptr);
      return true;
    case WM_SIZE:
      Layout();
      return true;
    case WM_CLOSE:
      if (!installing_) End(kResultOk);
      return true;
    case WM_SHOWWINDOW:
      // The first show comes before the first paint: MakeShadow follows it.
      if (!shadow_.m_hWnd) return false;
      if (wparam) FollowWithShadow();
      ShowWindow(shadow_.m_hWnd, wparam ? SW_SHOWNOACTIVATE : SW_HIDE);
      return false;
    case WM_WINDOWPOSCHANGED:
      PlaceOptionsWindow();
      FollowWithShadow();
      return false;
    case WM_COMMAND:
      if (wparam == kProgressCommand) {
        OnProgress(lparam);
      } else if (HIWORD(wparam) == 0) {
        OnCommand(LOWORD(wparam));
      }
      return true;
    case kFinishQuestionMessage:
      result = AnswerFinishQuestion(lparam);
      return true;
    case kFinishDoneMessage:
      OnFinished();
      return true;
    case WM_TIMER:
      if (wparam != kEndOfInstallTimer) return false;
      OnEndOfInstall();
      return true;
    case WM_SETTINGCHANGE:
      OnSettingChange();
      return false;
    case WM_DPICHANGED_MESSAGE:
      OnDpiChanged(LOWORD(wparam), reinterpret_cast<const RECT*>(lparam));
      return true;
    case WM_KEYDOWN:
      // The manager took Tab, Space and Enter; a held Esc acts once.
      if (wparam != VK_ESCAPE || (lparam & (1 << 30))) return false;
      OnEscape();
      return true;
    case WM_LBUTTONDOWN:
      // Not taken by an element: the background drags the window.
      ::SendMessageW(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
      return true;
    default:
      return false;
  }
}

bool InteractiveInstallFinished() { return g_install_finished; }

int RunMainWindow(int show) {
  CMessageLoop loop;
  auto window = std::make_unique<CMainDlg>();
  HWND hwnd = window->Create();
  // A window that ended itself while being created (a refusal) has reported
  // and stopped the loop; one that could not be made at all would leave the
  // loop waiting forever and nothing installed.
  if (!hwnd && !window->ended()) return kResultNoInstallProc;
  if (hwnd && IsWindow(hwnd)) {
    ShowWindow(hwnd, show);
    UpdateWindow(hwnd);
    window->MakeShadow();
  }
  int code = loop.Run();
  // The loop always ends with 0; a procedure that could not be made is the
  // one code the interactive path ends with.
  if (window->exit_code() != kResultOk) code = window->exit_code();
  window.reset();
  return code;
}

}  // namespace norvale
