// The options window.
#include "ui/config_dlg.h"

#include <commctrl.h>
#include <shlobj.h>

#include "common/folders.h"
#include "common/os_facts.h"
#include "config/installer_config.h"
#include "install/files/drive_class.h"
#include "som/high_contrast_paint.h"
#include "som/som_fonts.h"
#include "som/som_scale.h"
#include "som/som_skin.h"
#include "ui/message_box.h"
#include "ui/reader_names.h"
#include "ui/window_colours.h"

namespace norvale {
namespace {

constexpr COLORREF kPanelTextColour = kPanelLabelText;
constexpr COLORREF kPathTextColour = kCaptionText;
// The id under which the path button is registered as a tooltip tool in OnCreate.
constexpr int kPathToolKey = 100;
constexpr int kMainPanelWidth = 552;  // the main window's, which it unfolds under

// Frees the item list the folder browser returns.
struct ItemList {
  PIDLIST_ABSOLUTE items = nullptr;
  ~ItemList() {
    if (items) CoTaskMemFree(items);
  }
};

}  // namespace

// The rectangle only sizes the window: the main panel's width and the designed options height,
// both scaled by Px. It is created without WS_VISIBLE, so it stays hidden until it is shown.
HWND CConfigDlg::Create(HWND owner) {
  RECT rect = {0, 0, Px(kMainPanelWidth), Px(kOptionsPanelHeight)};
  return CWindowImpl<CConfigDlg>::Create(owner, rect, L"",
                                         WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                                         WS_EX_TOOLWINDOW);
}

// Reads the button's text each time, so folder_ always follows what the button shows.
std::wstring CConfigDlg::GetFolder() {
  folder_ = path_button_.text();
  return folder_;
}

void CConfigDlg::SetFolder(const std::wstring& folder) {
  folder_ = folder;
  path_button_.SetText(folder.c_str());
  // The path alone would not say what it is; the label beside it does.
  path_button_.SetAccessName(LabelledName(Config().GetText(L"inst_text"), folder).c_str());
}

// On an empty root or a failed GetDiskFreeSpaceExW, the old space line and *too_small are left as
// they were. The text is cleared before the font is set so that it is measured again.
bool CConfigDlg::RebuildSpaceLine(bool* too_small) {
  ULARGE_INTEGER available = {}, total = {};
  const std::wstring root = FolderRoot(GetFolder());
  if (root.empty() || !GetDiskFreeSpaceExW(root.c_str(), &available, &total, nullptr))
    return false;
  const SpaceLine line = DescribeFreeSpace(available.QuadPart, total.QuadPart);
  space_line_.SetText(L"");
  space_line_.set_default_font(1);
  space_line_.SetTextFormat(Config().GetText(line.format_key).c_str(), line.free_amount,
                            line.size_gb);
  space_line_.SetDefaultColor(kPanelTextColour);
  if (too_small) *too_small = line.too_small;
  return true;
}

void CConfigDlg::CheckFolder(bool validate) {
  // The space check runs only for a folder that passed the drive check. A drive whose figures
  // cannot be read keeps the state valid.
  state_ = kFolderValid;
  const std::wstring folder = GetFolder();
  if (folder.empty() || GetDriveClass(folder[0]) != 1) state_ = kFolderNotLocal;
  bool too_small = false;
  if (state_ == kFolderValid && RebuildSpaceLine(&too_small) && too_small)
    state_ = kFolderNoSpace;
  // The space line may have changed size, so the panel is laid out again before any early return.
  Layout();
  if (state_ == kFolderValid) return;
  // Without validate nothing is shown, and the state is cleared. For example, a folder on a drive
  // whose class is not 1 sets kFolderNotLocal and lays the panel out, then the state goes back to
  // kFolderValid.
  if (!validate) {
    state_ = kFolderValid;
    return;
  }
  ShowRefusal(state_ == kFolderNotLocal ? L"ERROR_NOUDISK" : L"ERROR_NODISKSPACE");
}

void CConfigDlg::ShowRefusal(const wchar_t* key) {
  // The panel is disabled while the box is up, so it cannot be clicked behind the box owned by the
  // main window.
  if (m_hWnd) EnableWindow(m_hWnd, FALSE);
  ShowConfigMessage(m_hWnd ? GetWindow(m_hWnd, GW_OWNER) : nullptr, key);
  if (m_hWnd) EnableWindow(m_hWnd, TRUE);
}

void CConfigDlg::SetLanguage(const std::wstring&, bool validate) {
  label_.SetText(L"");  // measured again in the language's face
  label_.set_default_font(1);
  label_.SetText(Config().GetText(L"inst_text").c_str());
  label_.SetDefaultColor(kPanelTextColour);
  // Setting the folder again rebuilds the button's accessible name from the new language's label
  // text.
  SetFolder(folder_);
  CheckFolder(validate);
  Layout();
}

const wchar_t* CConfigDlg::TakeChosenFolder(const std::wstring& path) {
  // Existence, length and network-share problems are refused before anything changes, with the
  // folder left as it was.
  const wchar_t* problem = ChosenFolderProblem(path, IsDirectory(path));
  if (problem) {
    ShowRefusal(problem);
    return problem;
  }
  const std::wstring previous = GetFolder();
  SetFolder(InstallFolderBelow(path));
  // CheckFolder(true) has already shown the refusal box. The lines below only put back the
  // previous folder and its space line, then report the key.
  CheckFolder(true);
  if (state_ == kFolderValid) return nullptr;
  const wchar_t* refusal = state_ == kFolderNotLocal ? L"ERROR_NOUDISK" : L"ERROR_NODISKSPACE";
  SetFolder(previous);
  RebuildSpaceLine(nullptr);
  Layout();
  return refusal;
}

void CConfigDlg::BrowseForFolder() {
  const std::wstring title = Config().GetText(L"inst_text");
  BROWSEINFOW info = {};
  info.hwndOwner = GetWindow(m_hWnd, GW_OWNER);
  info.lpszTitle = title.c_str();
  // BIF_RETURNONLYFSDIRS limits the choice to file-system folders.
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT | BIF_NEWDIALOGSTYLE;
  // The browser and the refusals are owned by the main window, which gets
  // the activation back when they close; a keyboard user was here.
  const bool had_keyboard = HasKeyboard();
  EnableWindow(m_hWnd, FALSE);
  ItemList chosen;
  chosen.items = SHBrowseForFolderW(&info);
  EnableWindow(m_hWnd, TRUE);
  if (chosen.items) {
    wchar_t path[MAX_PATH] = {};
    // A failed conversion leaves an empty path, which is handled the same as an item without a
    // path.
    if (!SHGetPathFromIDListW(chosen.items, path)) path[0] = L'\0';
    if (path[0] != L'\0') {
      TakeChosenFolder(path);
    } else if (CurrentOsFacts().IsXp()) {
      // XP's browser hands back items without a path (My Computer, a printer).
      ShowRefusal(L"ERROR_NOUDISK");
    }
  }
  // Focus comes back to the panel only when a keyboard user started here and the panel is still
  // shown.
  if (had_keyboard && IsWindowVisible(m_hWnd)) ::SetFocus(m_hWnd);
}

void CConfigDlg::OnCreate() {
  // Registering as a filter lets PreTranslateMessage see this thread's messages. WM_DESTROY
  // removes it again.
  if (CMessageLoop* loop = CMessageLoop::ForThisThread()) loop->AddMessageFilter(this);
  const InstallerConfig& config = Config();
  std::wstring folder = config.previous_installation ? config.install_folder
                                                      : DefaultInstallFolder();
  CSomSkin& skin = Skin();

  label_.set_default_font(1);
  label_.SetText(config.GetText(L"inst_text").c_str());
  label_.SetDefaultColor(kPanelTextColour);
  label_.Create(this, 0, 0, 0, 0, 0, 0, 0, kSomVisible | kSomAutoSize);

  space_line_.set_default_font(1);
  space_line_.SetDefaultColor(kPanelTextColour);
  space_line_.Create(this, 0, 0, 0, 0, 0, 0, 0, kSomVisible | kSomAutoSize);

  path_button_.set_background(&skin.path_box);
  path_button_.set_text_colour(kPathTextColour);
  path_button_.Create(this, 0, 0, 0, 0, Px(kPathButtonWidth), Px(kPathButtonHeight), kPathButtonId,
                      kSomVisible);
  SetFolder(folder);

  // No message box at creation: an unusable default folder only sets the space line.
  CheckFolder(false);
  // The elements were created with zero positions; this places them, and the tooltip tool is added
  // after it.
  Layout();
  tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_hWnd,
                             nullptr, nullptr, nullptr);
  // After the layout: the tool covers the button where it now is.
  if (tooltip_) {
    SetToolTipWindow(tooltip_, m_hWnd);
    AddTool(&path_button_, kPathToolKey, nullptr, 0, 0);
    ::SendMessageW(tooltip_, TTM_ACTIVATE, TRUE, 0);
  }
}

OptionsPanelPlan CConfigDlg::Plan() const {
  RECT client = {};
  // Before the window exists, the client rect stays all zeros, so the plan is made for zero width.
  if (m_hWnd) GetClientRect(m_hWnd, &client);
  OptionsPanelSizes sizes;
  sizes.width = client.right;
  sizes.label = {label_.Width(), label_.Height()};
  sizes.space = {space_line_.Width(), space_line_.Height()};
  // The path text's height is that of "C:" in the same font.
  sizes.path_text = MeasureText(SkinFont(1), L"C:").cy;
  sizes.dpi = SkinDpi();
  return PlanOptionsPanel(sizes);
}

int CConfigDlg::WantedHeight() {
  if (!m_hWnd) return Px(kOptionsPanelHeight);
  RECT client;
  GetClientRect(m_hWnd, &client);
  // The wrap width is set before planning, so the space line's measured height includes any
  // wrapping.
  space_line_.SetWrapWidth(SpaceLineWidth(client.right, SkinDpi()));
  return Plan().height;
}

void CConfigDlg::FitHeight() {
  if (!m_hWnd) return;
  RECT frame, client;
  GetWindowRect(m_hWnd, &frame);
  GetClientRect(m_hWnd, &client);
  const int wanted = WantedHeight();
  if (client.bottom == wanted) return;
  // The frame height is changed by the client difference. For example, a 300 frame with a 280
  // client and 320 wanted becomes 300 - 280 + 320 = 340.
  SetWindowPos(m_hWnd, nullptr, 0, 0, frame.right - frame.left,
               frame.bottom - frame.top - client.bottom + wanted,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CConfigDlg::Layout() {
  if (!m_hWnd) return;
  RECT client;
  GetClientRect(m_hWnd, &client);
  space_line_.SetWrapWidth(SpaceLineWidth(client.right, SkinDpi()));
  const OptionsPanelPlan plan = Plan();
  SetElementPos(&label_, plan.label.x, plan.label.y);
  SetElementPos(&space_line_, plan.space.x, plan.space.y);
  // Sized here too, so that a move to a screen of another DPI resizes it.
  SetElementRect(&path_button_, plan.path.left, plan.path.top, plan.path.right - plan.path.left,
                 plan.path.bottom - plan.path.top);
}

void CConfigDlg::PaintBackground(HDC hdc, const RECT*) {
  // The given rectangle is ignored, and the whole client area is painted.
  RECT client;
  GetClientRect(m_hWnd, &client);
  PaintSkinBackground(hdc, Skin().panel_background, client.right, client.bottom);
}

BOOL CConfigDlg::PreTranslateMessage(MSG* msg) {
  if (!m_hWnd) return FALSE;
  // Every message is relayed to the tooltip before the filtering, so it sees mouse moves over the
  // button.
  if (tooltip_) ::SendMessageW(tooltip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg));
  // Only this window's own keys: those of other windows of the thread (the
  // main window, a message box) must reach them.
  if (msg->hwnd != m_hWnd && !IsChild(m_hWnd, msg->hwnd)) return FALSE;
  // Key messages of the panel or its children are retargeted to the panel and left unhandled, so
  // they are dispatched to the panel instead of going through IsDialogMessageW.
  if (msg->message == WM_KEYDOWN || msg->message == WM_KEYUP || msg->message == WM_CHAR) {
    msg->hwnd = m_hWnd;
    return FALSE;
  }
  return IsDialogMessageW(m_hWnd, msg);
}

bool CConfigDlg::ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam,
                                      LRESULT& result) {
  // WM_DESTROY always falls through to the switch, even when the manager handled it, so the
  // message filter is still removed.
  if (ProcessMessage(hwnd, msg, wparam, lparam, result) && msg != WM_DESTROY) return true;
  switch (msg) {
    case WM_CREATE:
      // OnCreate uses m_hWnd before Create has returned.
      m_hWnd = hwnd;
      OnCreate();
      result = 0;
      return true;
    case WM_DESTROY:
      if (CMessageLoop* loop = CMessageLoop::ForThisThread()) loop->RemoveMessageFilter(this);
      tooltip_ = nullptr;  // destroyed with its owner
      result = 0;
      return true;
    case WM_SIZE:
      Layout();
      result = 0;
      return true;
    case WM_CLOSE:
      // Closing only hides the panel; the same window is shown again later.
      ShowWindow(hwnd, SW_HIDE);
      result = 0;
      return true;
    case WM_COMMAND:
      // A high word of zero is a click notification (BN_CLICKED) or a menu command.
      if (LOWORD(wparam) == kPathButtonId && HIWORD(wparam) == 0) BrowseForFolder();
      result = 0;
      return true;
    case WM_CTLCOLOREDIT:
      // Edit controls of the panel are painted on the skin's white brush.
      result = reinterpret_cast<LRESULT>(Skin().white_brush);
      return true;
    default:
      return false;
  }
}

}  // namespace norvale
