// The process-wide caption table of the message box and the window that owns
// boxes while the main window exists.
#include <map>

#include "config/installer_config.h"
#include "ui/message_box.h"

namespace norvale {
namespace {

// Written and read on the UI thread only.
std::map<int, std::wstring>& Captions() {
  // A function-local static, built on the first call, so the table exists before any caption is
  // set or read.
  static std::map<int, std::wstring> captions;
  return captions;
}

// Null until SetMessageBoxOwner is called; it is set and read only through SetMessageBoxOwner and
// MessageBoxOwner.
HWND g_owner = nullptr;

}  // namespace

void SetMessageBoxTexts(const std::wstring& title, const std::wstring& ok,
                        const std::wstring& cancel, const std::wstring& abort,
                        const std::wstring& retry, const std::wstring& ignore,
                        const std::wstring& yes, const std::wstring& no,
                        const std::wstring& continue_text) {
  // Every call writes all nine keys, so an empty argument replaces any caption set before.
  std::map<int, std::wstring>& captions = Captions();
  captions[kCaptionTitle] = title;
  captions[kCaptionOk] = ok;
  captions[kCaptionCancel] = cancel;
  captions[kCaptionAbort] = abort;
  captions[kCaptionRetry] = retry;
  captions[kCaptionIgnore] = ignore;
  captions[kCaptionYes] = yes;
  captions[kCaptionNo] = no;
  captions[kCaptionContinue] = continue_text;
}

std::wstring MessageBoxCaption(int key) {
  const std::map<int, std::wstring>& captions = Captions();
  auto it = captions.find(key);
  // An unknown key and a key set to empty both give an empty string.
  return it == captions.end() ? std::wstring() : it->second;
}

void SetDefaultMessageBoxTexts() {
  const InstallerConfig& config = Config();
  // Only the title, OK and Cancel come from the configuration; the other six captions become
  // empty.
  SetMessageBoxTexts(config.GetText(L"title"), config.GetText(L"IDOK"),
                     config.GetText(L"IDCANCEL"), L"", L"", L"", L"", L"", L"");
}

void SetMessageBoxOwner(HWND owner) { g_owner = owner; }
HWND MessageBoxOwner() { return g_owner; }

}  // namespace norvale
