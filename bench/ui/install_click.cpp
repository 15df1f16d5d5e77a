// Times what a person waits for after pressing an installer's install button:
// from the click, given with real mouse input, to the window showing the
// finished install; for Installer.exe and for an NSIS installer with pages.
//
// Usage:
//   install_click.exe installer LOG -- Installer.exe [args]   (args with /log:LOG)
//   install_click.exe nsis -- peer.exe [args]
//
// The program is started and its window awaited. It is ready for the click
// once it has done what it does before a person can act and then used no
// processor time for kIdleStretchMs: Installer.exe extracts the product
// archive in the background on every interactive start, and its install log
// (LOG) says when that ended ("N files extracted"); the NSIS installer
// extracts nothing before its click. The pointer is moved onto the install
// button (found through MSAA for Installer.exe, the dialog's IDOK button for
// NSIS) and rests there; the button is pressed, and the clock starts when it
// is released, which is when both buttons act. The window is then read until
// it shows the finished install:
// - Installer.exe, at each of its accessibility events (as a screen reader
//   follows it; every kUnannouncedMs without one): its progress bar reads
//   100 % and the caption under it, visible, reads the finished words;
// - NSIS, every kPollMs: the progress page's status text reads "Completed"
//   and its Close button is enabled again.
// The first reaction is timed too: the progress bar shown (Installer.exe),
// the progress page shown (NSIS). Installer.exe then closes itself; the NSIS
// window is closed with a click on Close. Prints one line:
//   ready_ms=N response_ms=N finished_ms=N exit=N
// and exits 0 only when the finished state was seen and the program ended
// with 0, read here on the Windows side.
#include <windows.h>
#include <oleacc.h>

#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>

#include "common/unique_handle.h"
#include "process_clock.h"
#include "ui/screen_reader_client.h"
#include "ui/win_event_recorder.h"
#include "ui/window_driver.h"

namespace {

using norvale::UniqueFile;
using norvale::bench::NowMs;
using norvale::bench::WaitUntilIdle;
using norvale::test::AccessibleChild;
using norvale::test::ScreenReaderClient;

constexpr DWORD kPollMs = 5;
// Installer.exe is read when it announces a change; should an announcement
// be missed, it is read this often all the same.
constexpr DWORD kUnannouncedMs = 100;
constexpr DWORD kReadyLimitMs = 120000;
constexpr DWORD kIdleStretchMs = 500;
constexpr DWORD kFinishLimitMs = 240000;
// Installer.exe's own end after the finished state includes the product's
// start with its readiness wait (up to 10 s).
constexpr DWORD kExitLimitMs = 60000;
// How long the pointer rests on the button before the press, and the press.
constexpr DWORD kHoverMs = 200;
constexpr DWORD kPressMs = 60;

// The texts of a fresh prefix's language (English).
const wchar_t kInstallerClass[] = L"VXNorvaleInstallerClass";
const wchar_t kInstallName[] = L"Install";
const wchar_t kInstallingName[] = L"Installing...";
const wchar_t kFinishedName[] = L"Installation complete";
const wchar_t kNsisCompleted[] = L"Completed";
// NSIS's dialog: its next/install/close button, and on the progress page
// the progress bar and the status text above it.
constexpr int kNsisNextButton = IDOK;
constexpr int kNsisProgressBar = 1004;
constexpr int kNsisStatusText = 1006;

enum class Answer { kNotYet, kYes, kFailed };

// One installer's window as the driver reads it.
class Target {
 public:
  virtual ~Target() = default;
  // The window, once it is visible.
  virtual HWND FindWindowOf(DWORD pid) = 0;
  // Whether the window takes the click now: its work before the click done.
  virtual Answer Ready(HWND window) = 0;
  // The install button's middle, on the screen.
  virtual POINT Button(HWND window) = 0;
  // Returns once the window may have changed.
  virtual void AwaitChange(HWND window) = 0;
  virtual bool Responded(HWND window) = 0;
  virtual bool Finished(HWND window) = 0;
  // After the finished state: what ends the program (nothing: it ends itself).
  virtual void Close(HWND window) = 0;
  virtual void Describe(HWND window) = 0;
};

std::wstring ReadShared(const std::wstring& path) {
  // Shared every way: the installer holds the log open for writing.
  UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr));
  if (!file) return {};
  std::string bytes;
  char chunk[65536];
  DWORD got = 0;
  while (ReadFile(file.get(), chunk, sizeof(chunk), &got, nullptr) && got > 0)
    bytes.append(chunk, got);
  const int length = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()),
                                         nullptr, 0);
  std::wstring text(length, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(),
                      length);
  return text;
}

POINT Middle(const RECT& rect) {
  return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

class InstallerTarget : public Target {
 public:
  explicit InstallerTarget(std::wstring log) : log_(std::move(log)) {}

  HWND FindWindowOf(DWORD pid) override {
    return norvale::test::VisibleWindowOf(pid, kInstallerClass);
  }

  Answer Ready(HWND window) override {
    const std::wstring log = ReadShared(log_);
    // A failure of the payload is logged with the run's result code.
    if (log.find(L" result result code ") != std::wstring::npos) return Answer::kFailed;
    if (log.find(L" files extracted") == std::wstring::npos) return Answer::kNotYet;
    if (FAILED(reader_.Connect(window))) return Answer::kNotYet;
    const auto children = reader_.Children();
    install_ = norvale::test::FindChild(children, ROLE_SYSTEM_PUSHBUTTON, kInstallName);
    progress_ = norvale::test::FirstOfRole(children, ROLE_SYSTEM_PROGRESSBAR).id;
    // The caption under the bar: hidden until the install, then its words change.
    caption_ = norvale::test::FindChild(children, ROLE_SYSTEM_STATICTEXT, kInstallingName).id;
    if (install_.id == 0 || progress_ == 0 || caption_ == 0) return Answer::kNotYet;
    if (install_.state & STATE_SYSTEM_UNAVAILABLE) return Answer::kNotYet;
    if (!events_) events_ = std::make_unique<norvale::test::WinEventRecorder>(pid_of(window));
    return events_->hooked() ? Answer::kYes : Answer::kFailed;
  }

  POINT Button(HWND) override {
    events_->Clear();
    return Middle(install_.screen);
  }

  // As a screen reader follows the window: its accessibility events (the bar
  // shown, its value, the caption's words), each read through the calls the
  // reader makes, which the window's own thread answers between its steps.
  void AwaitChange(HWND window) override {
    events_->WaitForAny(window, kUnannouncedMs);
    events_->Clear();
  }

  bool Responded(HWND) override {
    return (reader_.State(progress_) & STATE_SYSTEM_INVISIBLE) == 0;
  }

  bool Finished(HWND) override {
    // "100%": the bar's value as it reads it out.
    last_value_ = reader_.Value(progress_);
    if (_wtoi(last_value_.c_str()) < 100) return false;
    // The words are set in the same step as the last progress. Three calls,
    // not a read of the whole window, which takes longer than the finished
    // state may last before the window ends itself (a few hundred ms).
    return reader_.Name(caption_) == kFinishedName &&
           (reader_.State(caption_) & STATE_SYSTEM_INVISIBLE) == 0;
  }

  void Close(HWND) override {}

  void Describe(HWND window) override {
    std::fwprintf(stderr, L"  progress bar (child %ld) last read \"%ls\"\n", progress_,
                  last_value_.c_str());
    if (!window || !IsWindow(window) || FAILED(reader_.Connect(window))) return;
    for (const AccessibleChild& child : reader_.Children())
      std::fwprintf(stderr, L"  child %ld role %ld state %lx name \"%ls\" value \"%ls\"\n", child.id,
                    child.role, child.state, child.name.c_str(), child.value.c_str());
  }

 private:
  std::wstring log_;
  ScreenReaderClient reader_;
  AccessibleChild install_;
  LONG progress_ = 0;
  LONG caption_ = 0;
  std::wstring last_value_;
  std::unique_ptr<norvale::test::WinEventRecorder> events_;

  static DWORD pid_of(HWND window) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    return pid;
  }
};

std::wstring TextOf(HWND window) {
  wchar_t text[256] = {};
  if (window) GetWindowTextW(window, text, 256);
  return text;
}

// The current page of the NSIS dialog: a dialog inside the dialog.
HWND NsisPage(HWND window) { return FindWindowExW(window, nullptr, L"#32770", nullptr); }

class NsisTarget : public Target {
 public:
  HWND FindWindowOf(DWORD pid) override {
    HWND window = norvale::test::VisibleWindowOf(pid, L"#32770");
    return window && GetDlgItem(window, kNsisNextButton) ? window : nullptr;
  }

  Answer Ready(HWND window) override {
    HWND next = GetDlgItem(window, kNsisNextButton);
    return next && IsWindowVisible(next) && IsWindowEnabled(next) && NsisPage(window)
               ? Answer::kYes
               : Answer::kNotYet;
  }

  POINT Button(HWND window) override {
    RECT rect = {};
    GetWindowRect(GetDlgItem(window, kNsisNextButton), &rect);
    return Middle(rect);
  }

  // Its texts are read without the window's thread (the window manager keeps
  // them), so it is simply read every kPollMs.
  void AwaitChange(HWND) override { Sleep(kPollMs); }

  bool Responded(HWND window) override {
    return GetDlgItem(NsisPage(window), kNsisProgressBar) != nullptr;
  }

  bool Finished(HWND window) override {
    HWND page = NsisPage(window);
    return GetDlgItem(page, kNsisProgressBar) != nullptr &&
           IsWindowEnabled(GetDlgItem(window, kNsisNextButton)) &&
           TextOf(GetDlgItem(page, kNsisStatusText)) == kNsisCompleted;
  }

  void Close(HWND window) override {
    norvale::test::ClickAt(Button(window));
  }

  void Describe(HWND window) override {
    if (!window) return;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      std::fwprintf(stderr, L"  control %d \"%ls\" enabled %d\n", GetDlgCtrlID(child),
                    TextOf(child).c_str(), IsWindowEnabled(child) ? 1 : 0);
    }
    HWND page = NsisPage(window);
    for (HWND child = page ? GetWindow(page, GW_CHILD) : nullptr; child;
         child = GetWindow(child, GW_HWNDNEXT)) {
      std::fwprintf(stderr, L"  page control %d \"%ls\"\n", GetDlgCtrlID(child),
                    TextOf(child).c_str());
    }
  }
};

void SendMouse(DWORD flags) {
  INPUT input = {};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flags;
  SendInput(1, &input, sizeof(input));
}

int Fail(Target& target, HWND window, HANDLE process, const char* what) {
  DWORD code = 0;
  if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0 && GetExitCodeProcess(process, &code))
    std::fprintf(stderr, "install_click: %s (the program ended with %lu)\n", what, code);
  else
    std::fprintf(stderr, "install_click: %s\n", what);
  target.Describe(window);
  TerminateProcess(process, 1);
  return 1;
}

int Usage() {
  std::fprintf(stderr,
               "usage: install_click.exe installer LOG -- Installer.exe [args]\n"
               "       install_click.exe nsis -- peer.exe [args]\n");
  return 2;
}

// COM for this thread while it reads the other process's objects.
struct ComApartment {
  ComApartment() : result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComApartment() {
    if (SUCCEEDED(result)) CoUninitialize();
  }
  HRESULT result;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) return Usage();
  // Before the target: its reader's objects are released while COM is up.
  ComApartment com;
  std::unique_ptr<Target> target;
  int i = 2;
  if (wcscmp(argv[1], L"installer") == 0) {
    target = std::make_unique<InstallerTarget>(argv[2]);
    i = 3;
  } else if (wcscmp(argv[1], L"nsis") == 0) {
    target = std::make_unique<NsisTarget>();
  } else {
    return Usage();
  }
  if (i + 1 >= argc || wcscmp(argv[i], L"--") != 0) return Usage();
  std::wstring arguments;
  for (int j = i + 2; j < argc; ++j)
    arguments += (arguments.empty() ? L"\"" : L" \"") + std::wstring(argv[j]) + L"\"";

  const double start = NowMs();
  norvale::test::StartedProgram program = norvale::test::StartProgram(argv[i + 1], arguments);
  if (!program.process) {
    std::fprintf(stderr, "install_click: cannot start the program (%lu)\n", GetLastError());
    return 1;
  }
  HANDLE process = program.process.get();

  HWND window = nullptr;
  Answer ready = Answer::kNotYet;
  while (NowMs() - start < kReadyLimitMs && ready == Answer::kNotYet) {
    if (WaitForSingleObject(process, 20) == WAIT_OBJECT_0) break;
    if (!window) window = target->FindWindowOf(program.pid);
    if (window) ready = target->Ready(window);
  }
  if (ready != Answer::kYes) return Fail(*target, window, process, "the window never became ready");
  if (!WaitUntilIdle(process, kIdleStretchMs, kReadyLimitMs))
    return Fail(*target, window, process, "the program did not settle before the click");
  const double ready_ms = NowMs() - start;

  SetForegroundWindow(window);
  const POINT button = target->Button(window);
  SetCursorPos(button.x, button.y);
  Sleep(kHoverMs);
  SendMouse(MOUSEEVENTF_LEFTDOWN);
  Sleep(kPressMs);
  SendMouse(MOUSEEVENTF_LEFTUP);
  const double click = NowMs();

  double response_ms = -1, finished_ms = -1;
  while (NowMs() - click < kFinishLimitMs) {
    if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0) break;
    target->AwaitChange(window);
    if (response_ms < 0 && target->Responded(window)) response_ms = NowMs() - click;
    if (target->Finished(window)) {
      finished_ms = NowMs() - click;
      break;
    }
  }
  if (finished_ms < 0) return Fail(*target, window, process, "no finished state seen");
  // A reaction that came between two polls together with the end.
  if (response_ms < 0) response_ms = finished_ms;

  target->Close(window);
  const auto code = norvale::test::WaitForExit(process, kExitLimitMs);
  if (!code) return Fail(*target, window, process, "the program did not end after the finished state");
  std::printf("ready_ms=%.1f response_ms=%.1f finished_ms=%.1f exit=%lu\n", ready_ms, response_ms,
              finished_ms, *code);
  return *code == 0 ? 0 : 1;
}
