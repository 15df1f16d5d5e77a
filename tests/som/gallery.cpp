// The toolkit gallery: every element in each of its states on one skinned
// window with its drop shadow, for the README's picture (tools/render-toolkit.sh).
//
// Usage: toolkit_gallery.exe [READY_FILE]
// Writes READY_FILE once the window and its shadow are drawn; closes after a minute.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "som/gdiplus_runtime.h"
#include "som/progress_bar.h"
#include "som/shadow.h"
#include "som/som_controls.h"
#include "som/som_dialog.h"
#include "som/som_manager.h"
#include "som/som_skin.h"
#include "som/som_text.h"
#include "som/som_window.h"

namespace norvale {
namespace {

// The window size is used by the background, the window region, the close button's x and the
// window rectangle in Start.
constexpr int kWidth = 880, kHeight = 540;
constexpr UINT_PTR kReadyTimer = 1, kCloseTimer = 2;

// Holds an element in one pointer state, so that every state shows at once.
template <class T>
class Pinned : public T {
 public:
  template <class... Args>
  explicit Pinned(Args... args) : T(args...) {}
  // hover_ and pressed_ are members of the dependent base T, so they need this-> to be found.
  // Writing them directly sets the state without any pointer events.
  void Pin(bool hover, bool pressed) {
    this->hover_ = hover;
    this->pressed_ = pressed;
  }
  // Empty pointer handlers keep real mouse movement from clearing a pinned state.
  void OnMouseEnter(POINT) override {}
  void OnMouseLeave() override {}
};

class Gallery : public CWindowImpl<Gallery>, public CSomWndManager {
 public:
  static const wchar_t* ClassName() { return L"VXNorvaleToolkitGallery"; }

  explicit Gallery(std::wstring ready_file) : ready_file_(std::move(ready_file)) {}

  void PaintBackground(HDC hdc, const RECT*) override {
    // The skin background is stretched over the whole window, and blue patches are then filled
    // under the strips that expect the title band.
    Skin().main_background.DrawStretched(hdc, 0, 0, kWidth, kHeight, 0);
    // The close and language strips and the globe are drawn for the main
    // window's blue title band: show them on that blue.
    HBRUSH band = CreateSolidBrush(RGB(0x15, 0x65, 0xC0));
    // The first patch lies behind the top row of image strips (close and language, at y 130). The
    // second lies behind the globe at (260, 425) and its white "English" label.
    const RECT patches[] = {{640, 124, 888, 158}, {252, 418, 338, 450}};
    for (const RECT& patch : patches) FillRect(hdc, &patch, band);
    DeleteObject(band);
  }

  bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam,
                            LRESULT& result) override {
    // The element manager sees each message first. Only messages it leaves unhandled reach the
    // switch below.
    if (ProcessMessage(hwnd, msg, wparam, lparam, result)) return true;
    switch (msg) {
      case WM_CREATE:
        // Elements are built while the window is being created. Returning false lets default
        // processing continue.
        Build();
        return false;
      case WM_WINDOWPOSCHANGED:
        // The shadow is moved only while its window exists.
        if (shadow_.m_hWnd) shadow_.FollowWindow(hwnd);
        return false;
      case WM_TIMER:
        if (wparam == kReadyTimer) {
          // The ready timer is killed first, so the empty ready file is created only once. It acts
          // as a signal, and a failure to open it is ignored.
          KillTimer(hwnd, kReadyTimer);
          if (FILE* f = _wfopen(ready_file_.c_str(), L"w")) fclose(f);
        } else if (wparam == kCloseTimer) {
          ::PostMessageW(hwnd, WM_CLOSE, 0, 0);
        }
        return true;
      case WM_COMMAND:
        // The close button was created with the IDCANCEL id, so clicking it closes the window.
        if (LOWORD(wparam) == IDCANCEL) ::PostMessageW(hwnd, WM_CLOSE, 0, 0);
        return true;
      case WM_DESTROY:
        // The shadow is destroyed together with the window. PostQuitMessage ends the message loop,
        // so loop.Run in wWinMain returns.
        shadow_.DestroyWindow();
        PostQuitMessage(0);
        return false;
      default:
        return false;
    }
  }

  void Start() {
    // The shadow is created before the main window, so WM_WINDOWPOSCHANGED during creation already
    // finds a shadow to move.
    shadow_.Create(nullptr);
    RECT rect = {72, 100, 72 + kWidth, 100 + kHeight};
    Create(nullptr, rect, L"Toolkit gallery", WS_POPUP | WS_VISIBLE, 0);
    // The region gives the window the skinned outline. Passing TRUE redraws the window, and after
    // a successful call the system owns the region.
    SetWindowRgn(m_hWnd, CreateSomWindowRegion(kWidth, kHeight), TRUE);
    shadow_.FollowWindow(m_hWnd);
    UpdateWindow(m_hWnd);
    // Hover one link for real: the pointer rests on it.
    const RECT& link = licence_.runs()[1].rect;
    // The middle of the second link run is in the text element's own coordinates, so the element's
    // corner is added. For example, a run spanning x 100 to 180 gives left + 140.
    POINT p = {licence_.rect().left + (link.left + link.right) / 2,
               licence_.rect().top + (link.top + link.bottom) / 2};
    POINT screen = p;
    ClientToScreen(m_hWnd, &screen);
    // The real cursor is parked over the link, and the WM_MOUSEMOVE lets the manager hover it
    // without waiting for real input.
    SetCursorPos(screen.x, screen.y);
    ::SendMessageW(m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
    // The ready file is written 1.5 s after start, and only when a path was given. The window
    // closes itself after 60 s either way.
    if (!ready_file_.empty()) SetTimer(m_hWnd, kReadyTimer, 1500, nullptr);
    SetTimer(m_hWnd, kCloseTimer, 60000, nullptr);
  }

 private:
  CSomTextWnd* Text(int x, int y, const wchar_t* markup, COLORREF colour = 0x404040) {
    // texts_ owns every text element through unique_ptr, so the returned raw pointer stays valid
    // when the vector grows.
    texts_.emplace_back(new CSomTextWnd);
    CSomTextWnd* text = texts_.back().get();
    text->SetDefaultColor(colour);
    text->Create(this, 0, 0, x, y, 0, 0, 0, kSomVisible | kSomAutoSize);
    text->SetText(markup);
    return text;
  }

  void Caption(int y, const wchar_t* what) { Text(24, y, what, 0x707070); }

  void Build() {
    close_.SetFaceImage(&Skin().close_button);
    // The close button sits 5 pixels in from the right edge (880 - 5 - 22 = 853).
    close_.Create(this, 0, 0, kWidth - 5 - 22, 1, 0, 0, IDCANCEL, kSomVisible | kSomAutoSize);
    // White inside the title band, as the main window draws its band's texts.
    Text(24, 6, L"{&#font=10}Norvale Vanta Security{&#/font}{&#font=5}  \u00b7  the skinned toolkit",
         0xFFFFFF);

    logo_.SetImage(&logo_image_, 0);
    logo_.Create(this, 0, 0, 24, 58, 0, 0, 0, kSomVisible | kSomAutoSize);
    banner_.SetImage(&banner_image_, 0);
    banner_.Create(this, 0, 0, kWidth - 24 - 234, 350, 0, 0, 0, kSomVisible | kSomAutoSize);

    static const wchar_t* const kStates[] = {L"Normal", L"Hover", L"Pressed", L"Disabled"};
    // Index s selects the state: 1 is hover only, 2 is hover plus pressed, and 3 is disabled
    // through kSomDisabled at creation.
    const bool hover[] = {false, true, true, false}, pressed[] = {false, false, true, false};

    Caption(100, L"Text buttons (three-part backgrounds) and image buttons, in each state");
    for (int s = 0; s < 4; ++s) {
      auto& install = install_[s];
      install.set_background(&Skin().install_button);
      install.set_text_colour(0xFFFFFF);
      install.set_bold(true);
      // Install buttons are placed 150 apart with ids 100 to 103; dialog buttons are placed 100
      // apart with ids 200 to 203.
      install.Create(this, 0, 0, 24 + s * 150, 122, 140, 36, 100 + s,
                     kSomVisible | (s == 3 ? kSomDisabled : 0u));
      install.SetText(kStates[s]);
      install.Pin(hover[s], pressed[s]);

      auto& dialog = dialog_[s];
      dialog.set_background(&Skin().dialog_button);
      dialog.set_text_colour(0x333333);
      dialog.Create(this, 0, 0, 24 + s * 100, 168, 90, 30, 200 + s,
                    kSomVisible | (s == 3 ? kSomDisabled : 0u));
      dialog.SetText(s == 0 ? L"OK" : L"Cancel");
      dialog.Pin(hover[s], pressed[s]);

      CSomBitmap* faces[] = {&Skin().close_button, &Skin().language_button,
                             &Skin().panel_closed_arrow, &Skin().panel_open_arrow};
      for (int f = 0; f < 4; ++f) {
        auto& button = image_buttons_[f][s];
        // Strip f picks its column from f % 2 and its row from f / 2. For example, f 3 in state 2
        // lands at x 650 + 116 + 52 = 818, y 130 + 44 = 174.
        button.SetFaceImage(faces[f]);
        // One row of four states per strip, two strips side by side.
        button.Create(this, 0, 0, 650 + (f % 2) * 116 + s * 26, 130 + (f / 2) * 44, 0, 0, 300,
                      kSomVisible | kSomAutoSize | (s == 3 ? kSomDisabled : 0u));
        button.Pin(hover[s], pressed[s]);
      }
    }

    Caption(226, L"Check boxes: unchecked, checked, indeterminate \u00d7 normal, hover, pressed, disabled");
    for (int n = 0; n < 12; ++n) {
      auto& box = boxes_[n];
      // The boxes step 28 pixels, with an extra 14 for each group of four. For example, n 5 lands
      // at x 24 + 140 + 14 = 178.
      box.Create(this, 0, 0, 24 + n * 28 + (n / 4) * 14, 250, 0, 0, 400,
                 kSomVisible | kSomAutoSize | (n % 4 == 3 ? kSomDisabled : 0u));
      // n / 4 picks the mark (0 unchecked, 1 checked, 2 indeterminate), and n % 4 picks the
      // pointer state, in the same order as the install buttons.
      if (n / 4 == 1) box.SetCheck(true);
      if (n / 4 == 2) box.SetIndeterminate(true);
      box.Pin(n % 4 == 1 || n % 4 == 2, n % 4 == 2);
    }
    labelled_.Create(this, 0, 0, 420, 250, 0, 0, 401, kSomVisible | kSomAutoSize);
    labelled_.SetText(L"Join the user experience programme");
    labelled_.SetCheck(true);

    Caption(290, L"Rich text: links (one under the pointer), fonts 1 to 10, colours, a disabled line");
    licence_.set_default_font(1);
    licence_.SetDefaultColor(0x404040);
    licence_.Create(this, 0, 0, 24, 314, 0, 0, 0, kSomVisible | kSomAutoSize);
    // The two %d placeholders receive the link ids 501 and 502.
    licence_.SetTextFormat(
        L"I accept and agree to {&#a=button:%d}{&#underline}{&#acolor=0xc9630b}License Agreement"
        L"{&#/acolor}{&#/underline}{&#/a} and {&#a=button:%d}{&#acolor=0xc9630b}Privacy Policy"
        L"{&#/acolor}{&#/a}",
        501, 502);
    Text(24, 340,
         L"{&#font=1}font 1 {&#font=2}font 2 {&#font=3}font 3 {&#font=4}font 4 {&#font=5}font 5 "
         L"{&#font=6}font 6 {&#font=7}font 7 {&#font=8}font 8 {&#font=9}font 9 {&#font=10}font 10");
    Text(24, 376, L"{&#color=0x707070}Free space: {&#/color}{&#font=4}{&#color=0x2d9a1e}52.4 GB"
                  L"{&#/color}{&#/font}{&#color=0x707070}  \u00b7  required 310 MB{&#/color}  "
                  L"{&#color=0x2311e8}{&#font=2}not enough room on D:{&#/font}{&#/color}");
    CSomTextWnd* disabled = Text(24, 398, L"A disabled line: {&#a=button:9}link{&#/a} and text");
    // Disabling the whole text element shows its link and words in the disabled look.
    disabled->Enable(false);

    globe_.SetImage(&Skin().globe, 0);
    globe_.Create(this, 0, 0, 260, 425, 0, 0, 0, kSomVisible | kSomAutoSize);
    Text(282, 424, L"{&#font=3}{&#color=0xFFFFFF}English{&#/color}{&#/font}");
    message_icon_.SetImage(&Skin().message_icon, 0);
    message_icon_.Create(this, 0, 0, 486, 410, 0, 0, 0, kSomVisible | kSomAutoSize);
    for (int i = 0; i < 2; ++i) {
      // Icon resources 509 and 510 are loaded at 32 x 32 and wrapped in bitmaps that icons_ owns
      // for the lifetime of the gallery.
      icons_[i].reset(new CSomBitmap(
          static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(509 + i),
                                        IMAGE_ICON, 32, 32, 0)),
          32));
      icon_wnds_[i].SetImage(icons_[i].get(), 0);
      icon_wnds_[i].Create(this, 0, 0, 550 + i * 40, 419, 0, 0, 0, kSomVisible | kSomAutoSize);
    }

    Caption(440, L"The two-layer progress bar at 37 %");
    progress_caption_ = Text(24, 462, L"{&#font=3}Installing\u2026 {&#/font}{&#font=4}37 %{&#/font}");
    // Unlike the tests, which pass nullptr, the bar here is given the real window handle.
    progress_.Create(this, m_hWnd, kSkinProgressTrack, kSkinProgressFill);
    progress_.SetPosition(0, 500);
    // The bar is placed before it gets a position. Until the first SetPos it draws nothing.
    progress_.SetPos(37);
  }

  std::wstring ready_file_;
  CShadow shadow_;
  CSomButton3 close_;
  // The logo and banner images are loaded when the gallery is constructed, which happens after
  // GDI+ has been started in wWinMain.
  CSomBitmap logo_image_{kSkinLogoFirst, 1};
  CSomBitmap banner_image_{kSkinBannerFirst, 1};
  CSomImageWnd logo_, banner_, globe_, message_icon_, icon_wnds_[2];
  std::unique_ptr<CSomBitmap> icons_[2];
  Pinned<CSomButton4> install_[4], dialog_[4];
  Pinned<CSomButton3> image_buttons_[4][4];
  Pinned<CLFCheckBox> boxes_[12];
  CLFCheckBox labelled_;
  CSomTextWnd licence_;
  CSomTextWnd* progress_caption_ = nullptr;
  // These hold the elements that Text creates; each element lives as long as the gallery.
  std::vector<std::unique_ptr<CSomTextWnd>> texts_;
  C2LayerProgressBar progress_;
};

}  // namespace
}  // namespace norvale

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int argc = 0;
  // The first argument after the program name is the optional ready-file path. The argument array
  // is copied and then freed with LocalFree.
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::wstring ready = argc > 1 ? argv[1] : L"";
  LocalFree(argv);
  // GDI+ must run before any skin image is loaded. Closing the inner scope destroys the gallery
  // and its bitmaps before StopGdiPlus.
  if (!norvale::StartGdiPlus()) return 1;
  int code;
  {
    norvale::CMessageLoop loop;
    norvale::Gallery gallery(ready);
    gallery.Start();
    // Run returns once WM_DESTROY posts the quit message, whether that comes from the close timer
    // or from the close button.
    code = loop.Run();
  }
  norvale::StopGdiPlus();
  return code;
}
