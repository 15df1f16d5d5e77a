// CShell's fixed shutdown of the running product, before any script command:
// the tray is asked to exit, windows are asked to close, and what is still
// there is ended.
#include <windows.h>
#include <shellapi.h>

#include "common/install_log.h"
#include "common/wstr.h"
#include "install/script/find_window.h"
#include "install/script/process_lookup.h"
#include "install/script/script_engine.h"
#include "productlib/product_files.h"
#include "trayipc/tray_connection.h"

namespace norvale {
namespace {

constexpr wchar_t kTrayWindowClass[] = L"VXNorvaleSafeMonClass";
constexpr UINT kTrayIconId = 5769;
// The notification data size the tray's icon was added with.
constexpr DWORD kNotifyIconDataBytes = 952;

struct CloseRow {
  const wchar_t* window_class;
  LPARAM lparam;
};
// The downloader takes lParam 1: close without asking the user.
constexpr CloseRow kWindowsToClose[] = {
    {L"VXNorvaleQUILLCLASSClass", 0},
    {L"VXNorvalePanterraClass", 0},
    {L"VXNorvaleLiveUpdateDownloader", 1},
    {L"VXNorvalePanterraSweepwell", 0},
};

// A program still running when its turn comes is ended, and the log says so:
// a product that did not close in its second is worth knowing about.
bool KillIfRunning(const wchar_t* program) {
  DWORD pid = 0;
  if (!FindProcessId(program, pid)) return false;
  const bool killed = KillProcess(pid);
  LogEvent("script",
           FormatW(L"%s still running: %s", program, killed ? L"ended" : L"could not end it"));
  return killed;
}

}  // namespace

void CShell::CloseRunningProduct() {
  // Whatever ends it below (its window's close or the kill), the product was
  // running and is to run again should the update be undone.
  DWORD main_program = 0;
  stopped_main_program_ =
      stopped_main_program_ || FindProcessId(product_file::kMainProgram, main_program);
  // The tray closes itself and its windows in every session when asked; what
  // follows only deals with what did not listen.
  bool asked = false;
  if (ConnectTray() == kTrayRegistered) {
    RequestTrayExit();
    asked = true;
  }
  KillIfRunning(product_file::kRepairProgram);
  for (const CloseRow& row : kWindowsToClose) {
    if (HWND window = FindWindowByClass(row.window_class)) {
      PostMessageW(window, WM_CLOSE, 0, row.lparam);
      LogEvent("script", FormatW(L"window %s asked to close", row.window_class));
      asked = true;
    }
  }
  // The second the product gets to close by itself; nothing to wait for when
  // nothing was asked (a fresh install, or a product that is not running).
  if (asked) Sleep(1000);
  bool killed = KillIfRunning(product_file::kMainProgram);
  // The tray is about to be killed: its icon would stay behind as a dead one.
  if (HWND tray = FindWindowByClass(kTrayWindowClass)) {
    NOTIFYICONDATAW icon = {};
    static_assert(sizeof(icon) >= kNotifyIconDataBytes, "notification data too small");
    icon.cbSize = kNotifyIconDataBytes;
    icon.hWnd = tray;
    icon.uID = kTrayIconId;
    Shell_NotifyIconW(NIM_DELETE, &icon);
  }
  killed = KillIfRunning(L"RURavuZuze.exe") || killed;
  if (killed) Sleep(2000);
}

}  // namespace norvale
